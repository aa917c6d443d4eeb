/*
 * Turns a moment of the console into the list of controls to switch on or off at that moment. It
 * is a fixed table with one lookup and touches no control itself, so applying the list is left to
 * the caller.
 */
#include "console/shell/ConsoleControls.h"

#include <map>

namespace console {

namespace {

using C = ConsoleControl;
using M = ConsoleMoment;

// Each list holds only differences: a control it does not name keeps the state an earlier moment
// gave it, so order matters. Running sets DataLogger true, Recording leaves it alone, and Stopping
// sets it false.
const std::map<ConsoleMoment, std::vector<ControlChange>> kChanges = {
    {M::NoDeviceFile,
     {{C::Avvia, false},
      {C::Ferma, false},
      {C::Zoom, false},
      {C::Ripristina, false},
      {C::DataLogger, false}}},
    {M::DeviceLoaded,
     {{C::Avvia, true},
      {C::Zoom, true},
      {C::Ripristina, true},
      {C::DataLogger, false},
      {C::AvviaConsoleButton, true}}},
    // Nothing may start on, or show, a packet that is not there.
    {M::NoPacket,
     {{C::Opzioni, false},
      {C::Zoom, false},
      {C::Ripristina, false},
      {C::Avvia, false},
      {C::AvviaConsoleButton, false}}},
    {M::Running,
     {{C::AvviaConsoleButton, false},
      {C::FermaConsoleButton, true},
      {C::Avvia, false},
      {C::Ferma, true},
      {C::DataLogger, true}}},
    {M::Recording,
     {{C::AvviaAcquisizione, false},
      {C::FermaAcquisizione, true},
      {C::AvviaAcquisizioneButton, false},
      {C::FermaAcquisizioneButton, true}}},
    {M::NotRecording,
     {{C::AvviaAcquisizione, true},
      {C::FermaAcquisizione, false},
      {C::AvviaAcquisizioneButton, true},
      {C::FermaAcquisizioneButton, false}}},
    // While the stream stops nothing may be asked of the run.
    {M::Stopping,
     {{C::AvviaAcquisizioneButton, false},
      {C::FermaAcquisizioneButton, false},
      {C::Ferma, false},
      {C::FermaConsoleButton, false},
      {C::DataLogger, false}}},
    {M::Stopped,
     {{C::AvviaConsoleButton, true},
      {C::FermaConsoleButton, false},
      {C::Avvia, true},
      {C::Ferma, false},
      {C::DataLogger, false},
      {C::AvviaAcquisizioneButton, false},
      {C::FermaAcquisizioneButton, false}}},
};

} // namespace

// The reference points into the constant table, so it stays valid until the program's static
// objects are destroyed.
const std::vector<ControlChange>& ChangesAt(ConsoleMoment moment) {
    // A moment without an entry makes at() throw std::out_of_range, so a new ConsoleMoment needs
    // its own list, even an empty one.
    return kChanges.at(moment);
}

} // namespace console
