/*
 * Writes a JSON object to an output stream piece by piece, remembering only whether a comma is due
 * before the next member or element. The constructor writes the opening brace, and members and
 * arrays follow in the order the caller asks for them. The caller must end each array with
 * CloseArray before the next member and call Close last. Member and Element both pass through
 * Value, which hands objects and arrays to QJsonDocument and formats the other types itself.
 */
#include "console/headless/JsonStream.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <cmath>
#include <ostream>

namespace console {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Whether an ASCII character is written escaped in a JSON text.
bool Escaped(char16_t u) {
    return u < 0x20 || u == '"' || u == '\\';
}

// An ASCII character that Escaped picks, as its escape.
void AppendEscape(std::string& to, char16_t u) {
    switch (u) {
    case '"':
        to += "\\\"";
        break;
    case '\\':
        to += "\\\\";
        break;
    case '\b':
        to += "\\b";
        break;
    case '\f':
        to += "\\f";
        break;
    case '\n':
        to += "\\n";
        break;
    case '\r':
        to += "\\r";
        break;
    case '\t':
        to += "\\t";
        break;
    default:
        to += "\\u00";
        to += kHex[u >> 4];
        to += kHex[u & 0xF];
    }
}

// A JSON text: '"', '\' and the control characters escaped, everything else in UTF-8; a lone
// surrogate, which UTF-8 cannot carry, as its \u escape.
std::string Quoted(const QString& text) {
    std::string quoted = "\"";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x80) {
            // A high surrogate directly followed by a low one is a single character. Both units
            // must be converted together, and the index then skips the second: D83D DE00 gives the
            // four bytes F0 9F 98 80.
            const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() &&
                              QChar::isLowSurrogate(text[i + 1].unicode());
            if (QChar::isSurrogate(u) && !pair) {
                quoted += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    quoted += kHex[(u >> shift) & 0xF];
                continue;
            }
            quoted += QStringView(text).mid(i, pair ? 2 : 1).toUtf8().toStdString();
            i += pair ? 1 : 0;
        } else if (Escaped(u)) {
            AppendEscape(quoted, u);
        } else {
            quoted += static_cast<char>(u);
        }
    }
    return quoted + "\"";
}

} // namespace

void JsonStream::AppendQuoted(std::string& to, std::string_view utf8) {
    to += '"';
    // Start of the run not yet copied. Runs without escapes are appended whole: for a"b the quote
    // at index 1 first appends a, moves the start to 2 and adds the escape, and the append after
    // the loop brings b.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Everything from U+0080 on passes as its UTF-8, as in Quoted.
        if (c >= 0x80 || !Escaped(c))
            continue;
        to.append(utf8.substr(plain, i - plain));
        plain = i + 1;
        AppendEscape(to, c);
    }
    to.append(utf8.substr(plain));
    to += '"';
}

JsonStream::JsonStream(std::ostream& out) : out_(out) {
    out_ << '{';
}

std::string JsonStream::Value(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Object:
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    case QJsonValue::Array:
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    case QJsonValue::String:
        return Quoted(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? "true" : "false";
    case QJsonValue::Double: {
        // A whole number given as one stays one; any other finite number in its shortest form.
        const QVariant number = value.toVariant();
        if (number.userType() == QMetaType::LongLong)
            return std::to_string(number.toLongLong());
        const double d = value.toDouble();
        // JSON has no notation for infinity or NaN, so these become null.
        if (!std::isfinite(d))
            return "null";
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest).toStdString();
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return "null";
}

void JsonStream::Key(const std::string& key) {
    if (!firstMember_)
        out_ << ',';
    // Arrays leave this flag alone, so a member that follows CloseArray still gets its comma.
    firstMember_ = false;
    out_ << Quoted(QString::fromStdString(key)) << ':';
}

void JsonStream::Member(const std::string& key, const QJsonValue& value) {
    Key(key);
    out_ << Value(value);
}

void JsonStream::Members(const QJsonObject& members) {
    for (auto it = members.begin(); it != members.end(); ++it)
        Member(it.key().toStdString(), it.value());
}

void JsonStream::OpenArray(const std::string& key) {
    Key(key);
    out_ << '[';
    // Reset for each array, otherwise a second one would begin with a comma.
    firstElement_ = true;
}

void JsonStream::Element(const QJsonValue& element) {
    out_ << ElementStart(firstElement_) << Value(element);
    firstElement_ = false;
}

void JsonStream::CloseArray() {
    // The bracket stands on a line of its own, also when the array has no elements.
    out_ << "\n]";
}

void JsonStream::Close() {
    out_ << "}\n";
}

} // namespace console
