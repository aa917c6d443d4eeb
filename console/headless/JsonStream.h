#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <iosfwd>
#include <string>
#include <string_view>

namespace console {

// Writes one compact JSON object as its parts come, so that a long array never has to be held
// whole: members, an array whose elements come one by one, each on a line of its own, then the
// members after it. Objects and arrays inside it are written by QJsonDocument; keys and other
// values are written as QJsonDocument writes them, so the document reads as one it made.
class JsonStream {
public:
    // Opens the object.
    explicit JsonStream(std::ostream& out);

    void Member(const std::string& key, const QJsonValue& value);
    // Every member of `members`, in its order.
    void Members(const QJsonObject& members);
    // An array member whose elements follow.
    void OpenArray(const std::string& key);
    void Element(const QJsonValue& element);
    void CloseArray();
    // Closes the object and ends its line.
    void Close();

    // A value as QJsonDocument writes it inside a compact document.
    static std::string Value(const QJsonValue& value);
    // A text given in UTF-8 (as QString::toUtf8 makes it), quoted as Value quotes the same
    // text, onto the end of `to`.
    static void AppendQuoted(std::string& to, std::string_view utf8);
    // What comes before an element of the array: the first one's line break, or the comma
    // after the one before.
    static std::string_view ElementStart(bool first) { return first ? "\n" : ",\n"; }

private:
    void Key(const std::string& key);

    std::ostream& out_;
    bool firstMember_ = true;
    bool firstElement_ = true;
};

} // namespace console
