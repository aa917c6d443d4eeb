// The JSON documents that come as they go: written member by member, they read as the ones
// QJsonDocument writes whole.
#include "console/headless/JsonStream.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <sstream>
#include <string>
#include <string_view>

using namespace console;

namespace {

// Checks JsonStream against Qt: what it writes piece by piece has to equal, byte for byte, what
// QJsonDocument writes in compact form. The first two tests send members, and in the second an
// array element by element, through a string stream and look at the text only after Close. The
// last one feeds UTF-8 straight to AppendQuoted, with no stream at all. Qt's own output is the
// reference, apart from the line breaks around streamed elements, which are spelled out by hand.
std::string Compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

struct ValueCase {
    const char* name;
    QJsonValue value;
};

TEST(JsonStream, EveryMemberIsWrittenAsQtWritesItInAWholeDocument) {
    // The x keeps the two halves apart: a high surrogate directly followed by a low one would be a
    // valid pair and no longer test lone ones.
    const QString lone = QString(QChar(0xD800)) + "x" + QChar(0xDC00);
    const ValueCase cases[] = {
        {"plain text", "Engine speed"},
        {"quotes and backslashes", "a \"b\" c:\\d\\"},
        {"control characters", QString("\b\f\n\r\t") + QChar(1) + QChar(0x1F) + QChar(0x7F)},
        {"beyond ASCII", QString::fromUtf8("Temp. acqua \xC2\xB0"
                                           "C, \xE2\x80\xA8 \xF0\x9F\x9A\x80")},
        {"lone surrogates", lone},
        {"empty text", ""},
        {"whole number", 42},
        {"negative number", -7},
        {"largest whole number", static_cast<qint64>(std::numeric_limits<qint64>::max())},
        {"fraction", 0.1},
        {"small fraction", 1.25e-7},
        {"large double", 1e300},
        {"whole double", 3.0},
        {"true", true},
        {"false", false},
        {"null", QJsonValue()},
        {"object", QJsonObject{{"text", "x"}, {"raw", 26}, {"list", QJsonArray{1, "a"}}}},
        {"array", QJsonArray{1.5, "b", QJsonObject{{"c", false}}}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two members also put the comma between them to the test, and the second key needs
        // escaping itself. QJsonObject keeps its keys sorted, so both writers meet them in the
        // same order.
        const QJsonObject object{{"key", c.value}, {"a \"key\"\n", c.value}};
        std::ostringstream out;
        JsonStream stream(out);
        stream.Members(object);
        stream.Close();
        // Close ends the document with a newline that compact QJsonDocument text lacks, hence the
        // one added here.
        EXPECT_EQ(out.str(), Compact(object) + "\n");
    }
}

TEST(JsonStream, AnArrayThatComesAsItGoesMakesOneDocumentWithItsMembers) {
    const QJsonObject head{{"command", "live"}, {"quantities", QJsonArray{"a", "b"}}};
    const QJsonArray frames{QJsonObject{{"t", 0.02}, {"values", QJsonArray{1, 2}}},
                            QJsonObject{{"t", 0.04}, {"values", QJsonArray{3, 4}}}};
    const QJsonObject tail{{"frames_accepted", 2}, {"ok", true}};
    // No element gives an empty array, one gives an array without commas, two need the first comma
    // between elements.
    for (const int elements : {0, 1, 2}) {
        SCOPED_TRACE(elements);
        std::ostringstream out;
        JsonStream stream(out);
        stream.Members(head);
        stream.OpenArray("frames");
        QJsonArray sent;
        for (int i = 0; i < elements; ++i) {
            stream.Element(frames[i]);
            sent.append(frames[i]);
        }
        stream.CloseArray();
        stream.Members(tail);
        stream.Close();

        // The same document built whole. Comparing objects ignores member order and line breaks,
        // so this checks the content alone; the text is compared further down.
        QJsonObject whole = head;
        whole["frames"] = sent;
        for (auto it = tail.begin(); it != tail.end(); ++it)
            whole[it.key()] = it.value();
        QJsonParseError error{};
        const QJsonDocument read =
            QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << out.str();
        EXPECT_EQ(read.object(), whole);
        // Each element on a line of its own, the array's end on the next, the document's end
        // closing the last line.
        std::string lines = R"({"command":"live","quantities":["a","b"],"frames":[)";
        if (elements > 0)
            lines += "\n"
                     R"({"t":0.02,"values":[1,2]})";
        if (elements > 1)
            lines += ",\n"
                     R"({"t":0.04,"values":[3,4]})";
        lines += "\n"
                 R"(],"frames_accepted":2,"ok":true})"
                 "\n";
        EXPECT_EQ(out.str(), lines);
    }
}

// A text that comes as UTF-8 is quoted as QJsonDocument quotes the same text: every character
// of the BMP and one of each plane beyond, alone and between plain letters.
TEST(JsonStream, UTF8TextIsQuotedAsQtQuotesTheSameText) {
    // A QJsonDocument holds an array or an object, not a bare string, so the text goes into an
    // array and the brackets come off: ["a"] has 5 characters, and the 3 from position 1 are the
    // quoted text.
    const auto qt = [](const QString& text) {
        const std::string array =
            QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).toStdString();
        return array.substr(1, array.size() - 2);
    };
    int checked = 0;
    // Steps by 1 up to U+FFFF, then by 0x10000 from U+10000 to U+100000, which makes 16 points
    // beyond the BMP.
    for (char32_t point = 0; point <= 0x10FFFF; point += point < 0x10000 ? 1 : 0x10000) {
        // Surrogates are no characters of their own and have no valid UTF-8 form.
        if (point >= 0xD800 && point <= 0xDFFF)
            continue;
        for (const QString& text :
             {QString::fromUcs4(&point, 1), "a" + QString::fromUcs4(&point, 1) + "b\"c"}) {
            // The view below points into this array, so it has to stay alive through the call. The
            // length is passed along because U+0000 would end a C string early.
            const QByteArray utf8 = text.toUtf8();
            // Text already in the string has to survive, since AppendQuoted adds to it.
            std::string quoted = "before ";
            JsonStream::AppendQuoted(quoted, std::string_view(utf8.constData(), utf8.size()));
            ASSERT_EQ(quoted, "before " + qt(text))
                << "U+" << std::hex << static_cast<unsigned>(point);
            ++checked;
        }
    }
    // Two texts for each of 65536 - 2048 + 16 = 63504 points, 127008 in all; a loop that skipped
    // some would pass unnoticed without this count.
    EXPECT_EQ(checked, 2 * (0x10000 - 0x800 + 16));
}

} // namespace
