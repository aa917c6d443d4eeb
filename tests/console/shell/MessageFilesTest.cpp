/*
 * Holds three things in step: the list of message numbers in use, the message files shipped for
 * each language, and the console's source code. The shipped files are loaded, compared text by
 * text with the numbers in use, and compared byte by byte with a file freshly made from the
 * catalogue. A regex scan of the console sources then reports lookups that pass a bare number
 * instead of a name, and that scan has its own test on sample snippets.
 */
#include "ShellTestSupport.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/shell/LoadMessages.h"
#include "tests/support/TempFolder.h"
#include "tools/messages/MessageCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

using namespace console;
using namespace platform;

namespace {

const std::string kDataDir = DRAVINA_DATA_DIR;
const std::filesystem::path kSourceDir = DRAVINA_SOURCE_DIR;

std::set<int> NumbersInUse() {
    return {std::begin(kMessagesInUse), std::end(kMessagesInUse)};
}

// Comparing neighbours with >= catches both faults at once: 5, 5 fails as a repeat and 7, 5 as a
// wrong order. Being constexpr, it lets the assertion below stop the build.
constexpr bool InNumberOrderEachOnce() {
    for (std::size_t i = 1; i < std::size(kMessagesInUse); ++i)
        if (kMessagesInUse[i - 1] >= kMessagesInUse[i])
            return false;
    return true;
}
static_assert(InNumberOrderEachOnce(), "MESSAGE_NUMBERS names a number twice or out of order");

// Empties string and character literals so that digits and parentheses inside them can't pass for
// arguments: Message("Port 3 (COM4)") becomes Message(""). A backslash is matched together with
// the character after it, so an escaped quote doesn't end the literal early.
std::string WithoutLiterals(const std::string& code) {
    static const std::regex literal(R"("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*')");
    return std::regex_replace(code, literal, "\"\"");
}

// The integers written as such in a lookup's arguments; a negative one stands for "no message".
std::vector<int> Literals(const std::string& arguments) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < arguments.size();) {
        const auto isWord = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
        };
        // A number may start only where no word character, dot or minus stands before it. This
        // passes over the 0 of Msg::Map0 and the 1 of -1.
        if (!std::isdigit(static_cast<unsigned char>(arguments[i])) ||
            (i > 0 && (isWord(arguments[i - 1]) || arguments[i - 1] == '-'))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < arguments.size() && isWord(arguments[end]))
            ++end;
        const std::string token = arguments.substr(i, end - i);
        // The token reaches to the end of the word, so 2.5 or 0x1F is taken whole and dropped, not
        // split into 2 and 5 or read as 0.
        if (std::all_of(token.begin(), token.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            numbers.push_back(std::stoi(token));
        i = end;
    }
    return numbers;
}

// The message numbers a piece of code looks up by their value instead of by their name.
std::vector<int> BareMessageNumbers(const std::string& source) {
    // The shapes of a message lookup: the list itself, and the windows' and the worker's
    // helpers that take message numbers (up to one level of nested calls in the arguments).
    static const std::regex lookup(
        R"(messages_?(?:->|\.)At\(([^()]*)\)|messages_?\[([^\]]*)\]|\btext\(([0-9]+)\)|)"
        R"(\b(?:Text|TextIfAny|Message|Failure|MessageFailure|StreamFailure|Link|Box|ErrorBox|)"
        R"(FailureBox|SaveMapTo|Notice)\(((?:[^()]|\([^()]*\))*)\))");
    const std::string code = WithoutLiterals(source);
    std::vector<int> found;
    // Each alternative of the pattern has its own group, and the groups that took no part in a
    // match give empty strings and so no numbers. A nested call is read as part of the outer
    // arguments: Message(Message(73) + file) is one match that yields 73.
    for (auto it = std::sregex_iterator(code.begin(), code.end(), lookup);
         it != std::sregex_iterator(); ++it)
        for (std::size_t group = 1; group < it->size(); ++group)
            for (const int n : Literals((*it)[group].str()))
                found.push_back(n);
    return found;
}

std::string ReadSource(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ShippedMessageFile : public ::testing::TestWithParam<Language> {
protected:
    std::string Path() const { return kDataDir + "/" + MessageFileName(GetParam()); }
};

TEST_P(ShippedMessageFile, HasATextForEveryNumberInUseAndNoneForTheOthers) {
    MessageList list;
    ASSERT_TRUE(LoadMessages(Path(), list));
    ASSERT_GE(list.Count(), kMessageRecords);
    const std::set<int> inUse = NumbersInUse();
    // The set is ordered, so its last element is the highest number in use. It must lie inside the
    // list, or the loop below would end before reaching it.
    ASSERT_LT(*inUse.rbegin(), list.Count());
    for (int n = 0; n < list.Count(); ++n) {
        if (inUse.count(n))
            EXPECT_NE(list[n], "") << "message " << n << " is in use";
        else
            EXPECT_EQ(list[n], "") << "message " << n << " has no use";
    }
}

TEST_P(ShippedMessageFile, IsValidAndExactlyWhatTheGeneratorWrites) {
    EXPECT_EQ(XmlLint(Path()), "");
    TempFolder folder;
    AppCfg doc;
    FillMessageFile(doc, GetParam());
    doc.Save(folder / "fresh.dvl", kMessageDocumentName, true);
    // Compared inside EXPECT_TRUE, so a difference prints the advice below and not the contents of
    // both files.
    EXPECT_TRUE(ReadWholeFile(Path()) == ReadWholeFile(folder / "fresh.dvl"))
        << Path() << " differs from the generator's output; regenerate it with "
        << "make_message_files console/data";

    AppCfg shipped;
    shipped.Load(Path());
    EXPECT_NE(shipped.GetKey("APPLICATION"), "");
    EXPECT_NE(shipped.GetKey("VERSION"), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedMessageFile,
                         ::testing::Values(Language::English, Language::Italiano),
                         [](const auto& info) {
                             return info.param == Language::English ? "English" : "Italiano";
                         });

struct LookupCase {
    std::string code;
    std::vector<int> numbers;
};

// The last two rows mark the scan's edges. Message(27 + i) still counts as 27, because a literal
// base is a bare number too, while setText(1), Box2(3) and an At(5) without a message list in
// front are no lookups.
TEST(MessageNumbers, TheScanFindsTheNumbersOfEveryLookupShape) {
    const LookupCase cases[] = {
        {"Text(38) + text(27)", {38, 27}},
        {"ErrorBox(40, 109);", {40, 109}},
        {"messages_[149] messages.At(12) messages_->At(128)", {149, 12, 128}},
        {"AppDialogs().Message(Message(73) + file + \" ?\", Message(72), Icon::Warning)", {73, 72}},
        {"SaveMapTo(WithMapExtension(*path), 96, -1, 106)", {96, 106}},
        {"return {result, Notice(90, 88, Kind::Warning)};", {90, 88}},
        {"throw Failure(42, code); Box(108, 112, Icon::Warning)", {42, 108, 112}},
        {"throw StreamFailure(38, {}, port_->OpenError());", {38}},
        {"throw CommandError::Link({215, names}); MessageFailure(111)", {215, 111}},
        {"FailureBox(MessageFailure(40), 109); TextIfAny(runMessages_, 36)", {40, 109, 36}},
        {"Message(\"Port 3 (COM4)\") Text(Msg::Date) messages_[Msg::Map0] Message(27 + i)", {27}},
        {"Plain(messages_[kHeaders[column]]) setText(1) Box2(3) At(5) text(frame + 1, n)", {}},
    };
    for (const LookupCase& c : cases)
        EXPECT_EQ(BareMessageNumbers(c.code), c.numbers) << c.code;
}

TEST(MessageNumbers, TheCodeLooksUpEveryMessageByItsName) {
    const std::set<int> inUse = NumbersInUse();
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(kSourceDir / "console")) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        // ADD_FAILURE doesn't end the test, so one run lists the bare numbers of the whole tree.
        for (const int n : BareMessageNumbers(ReadSource(entry.path())))
            ADD_FAILURE() << entry.path().lexically_relative(kSourceDir).string()
                          << " looks up message " << n << " by its number"
                          << (inUse.count(n) ? "; MESSAGE_NUMBERS names it"
                                             : ", which MESSAGE_NUMBERS does not name");
    }
}

TEST(MessageCatalog, EveryNumberAppearsOnceAndEveryTextOfANumberInUse) {
    const std::set<int> inUse = NumbersInUse();
    std::set<int> seen;
    for (const MessageText& t : MessageTexts()) {
        // insert reports false in second when the number is already there. The check goes from
        // text to number only; a number in use without a text shows up as an empty message in the
        // shipped files' test.
        EXPECT_TRUE(seen.insert(t.number).second) << "message " << t.number << " twice";
        EXPECT_TRUE(inUse.count(t.number)) << "message " << t.number << " has no use";
    }
}

} // namespace
