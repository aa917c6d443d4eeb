#pragma once

#include <QString>

#include <string>

namespace platform {

// Our texts are UTF-8 in std::string; Qt's are QString.
inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A tool tip takes rich text when a text looks like it: this one is shown as it stands, its
// line breaks kept.
inline QString PlainHint(const std::string& text) {
    return "<p style='white-space:pre'>" + Q(text).toHtmlEscaped() + "</p>";
}

// Bytes as characters one each, and back: a file name that is not UTF-8 comes back as it was
// given, and so do the ECU's frame and engine numbers.
inline QString FromBytes(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

} // namespace platform
