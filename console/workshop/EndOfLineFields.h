#pragma once

#include "console/workshop/EndOfLineBlock.h"
#include "platform/Exception.h"

#include <QJsonObject>

#include <string>
#include <utility>
#include <vector>

namespace console {

class MessageList;

// A change of the end-of-line fields that cannot be made: the key and what it wants.
class EEndOfLineField : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The fields of the end-of-line block as a command shows them, and the changes it takes from a
// JSON object, each field under the same key both ways.
class EndOfLineFields {
public:
    // A value that the field's limits changed, as the dialog's field rewrites it when left.
    struct Limited {
        std::string label;
        std::string given;
        std::string written;
    };

    // Every field in block order: an object with its shown "text", and its "raw" byte or number,
    // its scaled "value", or its "day", "month" and "year".
    static QJsonObject ToJson(const EndOfLineBlock& block);
    // Every field in block order: its label from the list and its shown text.
    static std::vector<std::pair<std::string, std::string>> ToText(const EndOfLineBlock& block,
                                                                   const MessageList& messages);
    // Sets the fields `changes` names. A field takes what ToJson gives for it (the object, whose
    // "raw" or "text" or date counts), or plainly a number in its shown scale, a text, or a date
    // "YYYY-MM-DD" or "today". Raises EEndOfLineField naming the key for anything else.
    static std::vector<Limited> Apply(const QJsonObject& changes, const MessageList& messages,
                                      EndOfLineBlock& block);
    // The keys of the fields whose written bytes differ.
    static std::vector<std::string> Differences(const EndOfLineBlock& a, const EndOfLineBlock& b);
    // The keys of every field, in block order.
    static std::vector<std::string> Keys();
    // The label of a key.
    static std::string Label(const std::string& key, const MessageList& messages);
};

} // namespace console
