#include "MessageCatalog.h"
#include "ShellTestSupport.h"
#include "console/live/MessageList.h"
#include "console/shell/LoadMessages.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace {

const std::string kDataDir = DRAVINA_DATA_DIR;

std::set<int> NumbersInUse() {
    std::set<int> numbers;
    for (const MessageUser& user : MessageUsers())
        numbers.insert(user.numbers.begin(), user.numbers.end());
    return numbers;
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

TEST(MessageCatalog, EveryNumberAppearsOnceAndEveryTextOfANumberInUse) {
    const std::set<int> inUse = NumbersInUse();
    std::set<int> seen;
    for (const MessageText& t : MessageTexts()) {
        EXPECT_TRUE(seen.insert(t.number).second) << "message " << t.number << " twice";
        EXPECT_TRUE(inUse.count(t.number)) << "message " << t.number << " has no use";
    }
}

} // namespace
