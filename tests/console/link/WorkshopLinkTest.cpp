#include "console/link/WorkshopLink.h"
#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "console/link/LinkProtocol.h"
#include "tests/console/link/EcuSimLine.h"
#include "tests/console/link/RewritingEcu.h"
#include "tests/support/RowName.h"
#include "tests/support/ShorterTimeouts.h"

#include <gtest/gtest.h>
#include <ostream>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// A frame with its checksum, summed here byte by byte.
std::string Checked(std::string frame) {
    unsigned sum = 0;
    for (const char c : frame)
        sum += static_cast<unsigned char>(c);
    frame += static_cast<char>(sum & 0xFF);
    return frame;
}

// One use of the link; what it gave, as text ("yes"/"no" for a write).
using Use = std::function<std::optional<std::string>(WorkshopLink&)>;

const Use kReadFour = [](WorkshopLink& link) { return link.Read(0x00020000, 4); };
const Use kWriteTwo = [](WorkshopLink& link) {
    return std::optional<std::string>(link.Write(0x00020004, {0x5A, 0x01}) ? "yes" : "no");
};
const Use kPresence = [](WorkshopLink& link) {
    return link.Exchange(LinkProtocol::kPresence, LinkProtocol::kAckReplyLength);
};

struct SentCase {
    const char* what;
    Use use;
    std::string frame;
    std::optional<std::string> result;
    // The two bytes at 0x00020004 afterwards.
    std::vector<std::uint8_t> written;
};

TEST(WorkshopLink, EachUseSendsItsFrameOnceAndGivesWhatTheEcuAnswered) {
    const std::vector<SentCase> cases = {
        {"a read gives the hex digits after the acknowledgement",
         kReadFour,
         Checked(":R0002000004"),
         "12AB00FF",
         {0x00, 0x00}},
        {"a write sends every byte as two digits",
         kWriteTwo,
         Checked(":W00020004025A01"),
         "yes",
         {0x5A, 0x01}},
        {"an exchange gives the whole reply", kPresence, ":?y", Checked(":OK!"), {0x00, 0x00}},
    };
    for (const auto& c : cases) {
        EcuSimLine line({"--poke", "00020000=12AB00FF0000"});
        ComPort port(line.Settings());
        ASSERT_EQ(port.Status(), 0) << c.what;
        WorkshopLink link(port);
        EXPECT_EQ(c.use(link), c.result) << c.what;
        const auto& frames = line.Ecu().Frames();
        ASSERT_EQ(frames.size(), 1u) << c.what;
        EXPECT_EQ(frames[0].text, c.frame) << c.what;
        EXPECT_EQ(line.Ecu().ReadMemory(0x00020004, 2), c.written) << c.what;
    }
}

struct FaultCase {
    const char* what;
    std::vector<std::string> flags;
    Use use;
    char letter;
    std::optional<std::string> result;
    int tries;
};

// Named in the test list by its row, not by its bytes.
void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << RowName(row.what);
}

class FailingReply : public ::testing::TestWithParam<FaultCase> {
protected:
    // A refused reply is seen only once its read has waited out the time-outs.
    ShorterTimeouts shorter;
};

TEST_P(FailingReply, IsTriedAgainUpToFiveTimes) {
    const FaultCase& c = GetParam();
    EcuSimLine line(c.flags);
    ComPort port(line.Settings());
    WorkshopLink link(port);
    EXPECT_EQ(c.use(link), c.result) << c.what;
    EXPECT_EQ(line.Ecu().FrameCount(c.letter), c.tries) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    WorkshopLink, FailingReply,
    ::testing::Values(
        FaultCase{"refused reads", {"--nak-for", "R"}, kReadFour, 'R', std::nullopt, 5},
        FaultCase{"writes answered with a wrong checksum",
                  {"--bad-checksum-for", "W"},
                  kWriteTwo,
                  'W',
                  "no",
                  5},
        FaultCase{"lower-case replies", {"--lower-case"}, kReadFour, 'R', std::nullopt, 5},
        FaultCase{"one stray byte before the first reply",
                  {"--stale-byte", "1", "--poke", "00020000=12AB00FF"},
                  kReadFour,
                  'R',
                  "12AB00FF",
                  2}),
    [](const auto& info) { return RowName(info.param.what); });

std::string Replace(std::string reply, std::size_t at, char c) {
    reply[at] = c;
    return RewritingEcu::Rechecked(reply);
}

struct StartCase {
    const char* what;
    RewritingEcu::Rewrite rewrite;
    bool accepted;
};

TEST(WorkshopLink, OnlyColonAndOOpenAnAcceptedReplyAndItsChecksumMustClose) {
    const std::vector<StartCase> cases = {
        {"as sent", [](const std::string& r) { return r; }, true},
        {"third and fourth byte changed",
         [](const std::string& r) { return Replace(Replace(r, 2, 'X'), 3, '?'); }, true},
        {"no colon", [](const std::string& r) { return Replace(r, 0, ';'); }, false},
        {"no O", [](const std::string& r) { return Replace(r, 1, 'o'); }, false},
        {"checksum off",
         [](const std::string& r) {
             std::string bad = r;
             bad.back() = static_cast<char>(bad.back() + 1);
             return bad;
         },
         false},
    };
    for (const auto& c : cases) {
        RewritingEcu ecu(c.rewrite);
        SerialSettings settings;
        settings.portName = ecu.Path();
        ComPort port(settings);
        WorkshopLink link(port);
        EXPECT_EQ(kPresence(link).has_value(), c.accepted) << c.what;
        EXPECT_EQ(ecu.Ecu().FrameCount(LinkProtocol::kPresenceCommand), c.accepted ? 1 : 5)
            << c.what;
    }
}

} // namespace
