#include "console/shell/LoadMessages.h"

#include "console/config/Appcfg.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/MessageFailure.h"
#include "console/messages/MessageLanguage.h"
#include "console/messages/MessageList.h"
#include "console/messages/Text.h"
#include "platform/files/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

using namespace console;
using namespace platform;

namespace {

std::string SaveMessageFile(const TempFolder& folder, const std::string& name,
                            const std::vector<std::string>& texts) {
    AppCfg doc;
    doc.AddTable("MSG");
    doc.AddField("MSG", "MESS");
    // The record is added before its field is set, because SetField addresses it by index i.
    for (unsigned i = 0; i < texts.size(); ++i) {
        doc.AddRecord("MSG");
        doc.SetField("MSG", "MESS", texts[i], i);
    }
    const std::string path = folder / name;
    doc.Save(path, "ANY_NAME", true);
    return path;
}

std::vector<std::string> Entries(const MessageList& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i)
        texts.push_back(list[i]);
    return texts;
}

// Old entries make a load that appends, or fails without clearing, show up in the count or the
// texts.
MessageList Stale() {
    MessageList list;
    for (const char* text : {"stale 0", "stale 1", "stale 2"})
        list.Add(text);
    return list;
}

TEST(LoadMessages, EveryRecordInOrderWithItsBlanks) {
    std::vector<std::string> texts;
    // Every seventh text from 3 on is empty; the others carry blanks at both ends, such as two
    // spaces before "text 4" and a tab after it. Trimming or skipping empty records would break
    // the comparison.
    for (int i = 0; i < 196; ++i)
        texts.push_back(i % 7 == 3 ? "" : "  text " + std::to_string(i) + (i % 2 ? " " : "\t"));
    texts[111] = "La finestra verrà chiusa.";
    TempFolder folder;
    const std::string path = SaveMessageFile(folder, "Lang.dvl", texts);

    MessageList list = Stale();
    ASSERT_TRUE(LoadMessages(path, list));
    EXPECT_EQ(Entries(list), texts);
}

TEST(LoadMessages, AMissingFileIsReportedWithAnEmptyList) {
    TempFolder folder;
    SaveMessageFile(folder, "English.dvl", {"Apri"});
    for (const std::string& path : {folder / "Italiano.dvl", std::string(), folder.Path()}) {
        SCOPED_TRACE(path);
        MessageList list = Stale();
        EXPECT_FALSE(LoadMessages(path, list));
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(LoadMessages, ARelativeNameIsLookedForInTheCurrentFolder) {
    TempFolder folder;
    SaveMessageFile(folder, "English.dvl", {"Open", "Console"});
    const std::string previous = CurrentFolder();
    ASSERT_TRUE(SetCurrentFolder(folder.Path()));
    MessageList list;
    const bool found = LoadMessages("English.dvl", list);
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked.
    SetCurrentFolder(previous);
    EXPECT_TRUE(found);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"Open", "Console"}));
}

TEST(LoadMessages, AFileThatIsNotAMessageFileRaisesAndLeavesTheListEmpty) {
    TempFolder folder;
    AppCfg noTable;
    noTable.SetKey("APPLICATION", "DRAVINA'99");
    noTable.Save(folder / "keys.dvl", "DOC", true);
    AppCfg otherField;
    otherField.AddTable("MSG");
    otherField.AddField("MSG", "TEXT");
    otherField.AddRecord("MSG");
    otherField.Save(folder / "field.dvl", "DOC", true);
    WriteWholeFile(folder / "broken.dvl", "<?xml version=\"1.0\"?>\n<MSG>\n");

    // In turn: no MSG table, an MSG table without the MESS field, and an MSG element that is never
    // closed.
    for (const char* name : {"keys.dvl", "field.dvl", "broken.dvl"}) {
        SCOPED_TRACE(name);
        MessageList list = Stale();
        EXPECT_THROW(LoadMessages(folder / name, list), EAppCfg);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(AddedMessages, AFileWithOnlyTheOriginalMessagesGetsTheEnglishTextsOfTheOthers) {
    // The fill takes the numbers 0 to kFirstAdded - 1, so "Occupato" lands on number kFirstAdded
    // and the empty text on the one after it.
    std::vector<std::string> texts(Msg::kFirstAdded, "x");
    texts.push_back("Occupato");
    texts.push_back("");
    TempFolder folder;
    MessageList list;
    ASSERT_TRUE(LoadMessages(SaveMessageFile(folder, "Old.dvl", texts), list));
    AddMissingMessages(list);

    // The file's own texts stay; an empty or missing added one gets its English text.
    EXPECT_EQ(list[0], "x");
    EXPECT_EQ(list[Msg::PortBusy], "Occupato");
    for (const MessageText& added : AddedMessageTexts()) {
        // PortBusy is left out because the file supplied its own text for it.
        if (added.number != Msg::PortBusy) {
            EXPECT_EQ(list[added.number], added.english) << "message " << added.number;
        }
    }
}

// Nothing is appended to a list this short, so asking At for an added number raises instead of
// returning a text.
TEST(AddedMessages, AFileThatLacksOriginalMessagesStaysAsItIs) {
    MessageList list;
    list.Add("Open");
    AddMissingMessages(list);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_THROW(list.At(Msg::PortBusy), EMessageList);
}

// The one lookup of a text: a short file, or an empty text, of an added message gives its
// English text; an original message beyond the list is an error, where a run's end shows none.
TEST(MessageTexts, TheListsTextTheEnglishOfAnAddedOneOrTheGap) {
    MessageList list;
    for (int n = 0; n < 40; ++n)
        list.Add(n == 7 ? "" : "text " + std::to_string(n));
    std::string busy;
    for (const MessageText& added : AddedMessageTexts())
        if (added.number == Msg::PortBusy)
            busy = std::string(added.english);
    ASSERT_FALSE(busy.empty());
    struct Row {
        const char* name;
        int number;
        std::optional<std::string> text; // none: an error
        std::string ifAny;
    } rows[] = {
        {"in the list", 12, "text 12", "text 12"},
        {"empty in the list", 7, "", ""},
        {"added, beyond the list", Msg::PortBusy, busy, busy},
        {"original, beyond the list", 40, std::nullopt, ""},
        {"beyond every message", 999, std::nullopt, ""},
        {"no number", -1, std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.text) {
            EXPECT_EQ(Text(list, row.number), *row.text);
        } else {
            EXPECT_THROW(Text(list, row.number), EMessageList);
        }
        EXPECT_EQ(TextIfAny(list, row.number), row.ifAny);
    }
    // The file's own text of an added message stands.
    list.Clear();
    for (int n = 0; n <= Msg::PortBusy; ++n)
        list.Add(n == Msg::PortBusy ? "Occupato" : "");
    EXPECT_EQ(Text(list, Msg::PortBusy), "Occupato");
}

TEST(MessageTexts, AFailureIsItsMessageFollowedByItsDetailOrTheDetailAlone) {
    MessageList list;
    for (int n = 0; n < 50; ++n)
        list.Add("M" + std::to_string(n));
    EXPECT_EQ(MessageFailure(42, "ABCD1234").TextIn(list), "M42ABCD1234");
    EXPECT_EQ(MessageFailure(41).TextIn(list), "M41");
    EXPECT_EQ(MessageFailure(MessageFailure::kNoMessage, "EVariabile: Tipo 'none'").TextIn(list),
              "EVariabile: Tipo 'none'");
    EXPECT_FALSE(MessageFailure(MessageFailure::kNoMessage, "x").HasMessage());
    EXPECT_THROW(MessageFailure(60, "x").TextIn(list), EMessageList);
}

} // namespace

namespace {

// The language Qt's own texts follow: the shipped names, else the added messages' texts.
TEST(MessageLanguage, TheShippedNamesAndTheAddedTextsTellIt) {
    TempFolder folder;
    const std::string shipped = DRAVINA_DATA_DIR;
    MessageList english, italiano;
    ASSERT_TRUE(LoadConsoleMessages(shipped + "/English.dvl", english));
    ASSERT_TRUE(LoadConsoleMessages(shipped + "/Italiano.dvl", italiano));
    MessageList none;
    const struct {
        const MessageList& list;
        std::string file;
        std::string language;
    } table[] = {
        {english, shipped + "/English.dvl", "en"},
        {italiano, shipped + "/Italiano.dvl", "it"},
        {italiano, "/home/w/ITALIANO.DVL", "it"},
        // Renamed by the user: the texts tell.
        {italiano, "/home/w/officina.dvl", "it"},
        {english, "/home/w/workshop.dvl", "en"},
        {none, "/home/w/workshop.dvl", ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(MessageLanguage(row.list, row.file), row.language) << row.file;
}

} // namespace
