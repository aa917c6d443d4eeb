#include "console/shell/LoadMessages.h"

#include "console/config/Appcfg.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"
#include "platform/files/Files.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace console;
using namespace platform;

namespace {

std::string SaveMessageFile(const TempFolder& folder, const std::string& name,
                            const std::vector<std::string>& texts) {
    AppCfg doc;
    doc.AddTable("MSG");
    doc.AddField("MSG", "MESS");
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

MessageList Stale() {
    MessageList list;
    for (const char* text : {"stale 0", "stale 1", "stale 2"})
        list.Add(text);
    return list;
}

TEST(LoadMessages, EveryRecordInOrderWithItsBlanks) {
    std::vector<std::string> texts;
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

    for (const char* name : {"keys.dvl", "field.dvl", "broken.dvl"}) {
        SCOPED_TRACE(name);
        MessageList list = Stale();
        EXPECT_THROW(LoadMessages(folder / name, list), EAppCfg);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST(AddedMessages, AFileWithOnlyTheOriginalMessagesGetsTheEnglishTextsOfTheOthers) {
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
        if (added.number != Msg::PortBusy) {
            EXPECT_EQ(list[added.number], added.english) << "message " << added.number;
        }
    }
}

TEST(AddedMessages, AFileThatLacksOriginalMessagesStaysAsItIs) {
    MessageList list;
    list.Add("Open");
    AddMissingMessages(list);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_THROW(list.At(Msg::PortBusy), EMessageList);
}

} // namespace
