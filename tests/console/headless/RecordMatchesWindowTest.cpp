#include "tests/console/shell/MainFormRig.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The one file of a kind in a folder.
std::string OnlyFile(const std::string& folder, const std::string& extension) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == extension)
            found.push_back(entry.path().string());
    EXPECT_EQ(found.size(), 1u) << folder;
    return found.empty() ? std::string() : found.front();
}

class RecordMatchesWindow : public MainFormRig {};

// Both stand-in ECUs send the same frames, frame by frame; the window's recording begins some
// frames into its stream, the command's with the first. Each frame the window wrote stands in
// the command's file, in the same order and byte for byte.
TEST_F(RecordMatchesWindow, SameFramesGiveTheSameLines) {
    // Frames far enough apart that neither side drops one while it writes.
    auto sameFrames = [](ConsoleOptions& o) {
        o.valuesByFrame = true;
        o.frameIntervalMs = 50;
    };
    StartEcu(sameFrames);
    WriteSettingsFile(device, start / "English.dvl");
    Open();
    StartConsole();
    Item("AvviaAcquisizione")->trigger();
    const std::string data = start / "DatiCons";
    ASSERT_TRUE(WaitFor([&] { return Panel(3).toStdString() == english[35]; }));
    WaitFor([] { return false; }, 800);
    Item("FermaAcquisizione")->trigger();
    Item("FermaConsole")->trigger();
    ASSERT_TRUE(WaitFor([&] { return !Running(); }));
    const std::vector<std::string> window = Lines(ReadWholeFile(OnlyFile(data, ".tut")));
    const std::vector<std::string> windowMed = Lines(ReadWholeFile(OnlyFile(data, ".med")));

    TempFolder station;
    ConsoleOptions options;
    options.consoleCode = "DEMO0001";
    options.codesGiven = true;
    sameFrames(options);
    ConsoleSim other(options, DeviceStreamLayout::Read(device));
    other.Start();
    for (const char* file : {"English.dvl", "CNS_DEMO0001$01.DCN"})
        std::filesystem::copy_file(start / file, station / file);
    const ProgramRun run = RunProgram({DRAVINA_PATH, "record", "--seconds", "5", "--folder",
                                       station / "rec", "--port", "COM1=" + other.SlavePath()},
                                      {station.Path(), {"DISPLAY", "QT_QPA_PLATFORM"}});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> command =
        Lines(ReadWholeFile(OnlyFile(station / "rec", ".tut")));
    const std::vector<std::string> commandMed =
        Lines(ReadWholeFile(OnlyFile(station / "rec", ".med")));

    ASSERT_GE(window.size(), 5u) << "the window recorded too little";
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command[0], window[0]);
    ASSERT_FALSE(commandMed.empty());
    ASSERT_FALSE(windowMed.empty());
    EXPECT_EQ(commandMed[0], windowMed[0]);
    // Each of the window's frames, in order, among the command's.
    auto next = command.begin() + 1;
    for (std::size_t k = 1; k < window.size(); ++k) {
        next = std::find(next, command.end(), window[k]);
        ASSERT_NE(next, command.end()) << "frame " << k << " of the window: " << window[k];
        ++next;
    }
    // The command's recording starts with the stream's first frame, before the window's.
    EXPECT_NE(command[1], window[1]);
}

} // namespace
