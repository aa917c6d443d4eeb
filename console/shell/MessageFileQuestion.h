#pragma once

#include <optional>
#include <string>

namespace console {

// What the message file's load asks of its front end: the window tells the user that the file
// is missing and asks for one with its file dialog.
class MessageFileQuestion {
public:
    virtual ~MessageFileQuestion() = default;
    // The message file is missing; told once, before the first question.
    virtual void MessageFileMissing() = 0;
    // A message file to load, or none.
    virtual std::optional<std::string> AskForMessageFile() = 0;
    // The file picked in place of a missing one is loaded: its texts are to be shown, and the
    // settings written.
    virtual void MessageFileChosen() = 0;
};

} // namespace console
