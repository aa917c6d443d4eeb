#include "platform/production/ProductionNotice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

using Kept = ProductionLog::Outcome::Kept;

const NoticeTexts kTexts{"Queued", "Waiting:", "Lost", "Sent:"};

TEST(ProductionNotice, SaysWhatBecameOfTheRecordAndWhatTheStatusBarShows) {
    ProductionRecord record = ProductionRecord::Begin("dravina", "eol_write");
    record.engineNumber = "AM6-1";
    const struct {
        const char* name;
        ProductionLog::Outcome outcome;
        std::vector<std::string> lines;
        StatusNotice status;
    } cases[] = {
        {"stored", {Kept::Stored, "", 0, 0, {}}, {}, {false, "", "", ""}},
        {"storedWithTheWaitingOnes",
         {Kept::Stored, "", 3, 0, {}},
         {"Sent: 3"},
         {false, "", "", "Sent: 3"}},
        {"storedWhileOthersWait",
         {Kept::Stored, "", 0, 2, {}},
         {},
         {true, "Waiting: 2", "Waiting: 2", ""}},
        {"queued",
         {Kept::Queued, "db: refused", 0, 4, {}},
         {"Queued: db: refused", "Waiting: 4"},
         {true, "Waiting: 4", "Queued: db: refused", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProductionNotice(record, c.outcome, kTexts), c.lines);
        const StatusNotice status = ProductionStatus(record, c.outcome, kTexts);
        EXPECT_EQ(status.panel, c.status.panel);
        EXPECT_EQ(status.text, c.status.text);
        EXPECT_EQ(status.tip, c.status.tip);
        EXPECT_EQ(status.passing, c.status.passing);
    }
}

TEST(ProductionNotice, ALostRecordIsShownWholeSoThatItIsAtLeastOnTheScreen) {
    ProductionRecord record = ProductionRecord::Begin("fessolt", "download");
    record.programSha256 = std::string(64, 'b');
    const ProductionLog::Outcome lost{Kept::Lost, "db: refused; queue: full", 0, 0, {}};
    const auto lines = ProductionNotice(record, lost, kTexts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Lost: db: refused; queue: full");
    EXPECT_THAT(lines[1], ::testing::HasSubstr("\"uuid\":\"" + record.uuid + "\""));
    EXPECT_THAT(lines[1], ::testing::HasSubstr(record.programSha256));
    const StatusNotice status = ProductionStatus(record, lost, kTexts);
    EXPECT_TRUE(status.panel);
    EXPECT_EQ(status.text, "Lost");
    EXPECT_EQ(status.tip, lines[0]);
}

} // namespace
