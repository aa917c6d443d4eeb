#pragma once

#include <string_view>
#include <vector>

class MessageList;

// A message text in the two shipped languages.
struct MessageText {
    int number;
    std::string_view english;
    std::string_view italiano;
};

// Messages the console shows beyond the 196 that every message file has. A message file made
// before they existed lacks them; their English text stands in then, so an old or hand-made
// file never leaves a box without its text.
namespace AddedMessage {
inline constexpr int kDescribed = 196;
// The cause line under a port that does not open: the device, ": " and one of these.
inline constexpr int PortBusy = 196;
inline constexpr int PortMissing = 197;
inline constexpr int PortNoPermission = 198;
inline constexpr int PortNotSerial = 199;
inline constexpr int PortUnknownName = 200;
// Followed by the system's text.
inline constexpr int PortOtherError = 201;
// The second close question after the settings could not be saved.
inline constexpr int ExitWithoutSaving = 202;
// Followed by the file's path, ": " and the system's text.
inline constexpr int RecordingStopped = 203;
// The port dialog's list of the machine's serial devices.
inline constexpr int PortDialogDevices = 204;
inline constexpr int PortDialogRefresh = 205;
// Caption of the box of a settings file that could not be saved, and its second line.
inline constexpr int SettingsCaption = 206;
inline constexpr int SettingsKeptInMemory = 207;
} // namespace AddedMessage

// Every added message, in number order.
const std::vector<MessageText>& AddedMessageTexts();

// Gives every added message that the list lacks, or holds empty, its English text, when the
// list has all the described ones.
void AddMissingMessages(MessageList& list);
