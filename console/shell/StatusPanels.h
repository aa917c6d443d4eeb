#pragma once

#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QStatusBar;

namespace console {

class MessageList;

// The main window's four status panels, at their designed widths: the checksum errors, the
// recording's file, its time and the console's state; and the run's texts on them, in the
// language the run started in.
class StatusPanels {
public:
    explicit StatusPanels(QStatusBar* bar);

    // The panels' titles, and widths fitted to this language's widest texts.
    void ApplyMessages(const MessageList& messages);

    void Streaming(const MessageList& texts);
    void BadChecksums(const MessageList& texts, int count);
    void RecordingTick(const MessageList& texts, std::uint32_t tick, const std::string& path);
    void RecordingStopped(const MessageList& texts);
    // A short message file cannot be reported from the run's end: its panels then stay blank.
    void Stopped(const MessageList& texts);

private:
    void Show(int panel, const std::string& text);

    std::array<QLabel*, 4> panels_{};
};

} // namespace console
