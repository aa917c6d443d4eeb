// The diagnostics and end-of-line dialogs on their port to the stand-in ECU, one row per fault
// of the line: a command that fails its tries warns once and closes the dialog, one that gets
// through on a retry shows what the ECU holds; the port is free again afterwards.
#include "console/link/ComPort.h"
#include "console/messages/MessageList.h"
#include "console/workshop/CDiagnosiForm.h"
#include "console/workshop/CFineLineaForm.h"
#include "console/workshop/DiagnosticExchange.h"
#include "tests/e2e/FaultRow.h"
#include "tests/support/ScriptedDialogs.h"
#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/ConsoleSim.h"

#include <QTimer>

#include <memory>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

// Two commands for each dialog. The write is preceded by a tick in the test, as both go through
// the same form.
enum class Command { DiagnosiRead, DiagnosiClear, FineLineaTick, FineLineaWrite };

// `flags` are command-line options for the simulator, which bring about the fault; `fails` selects
// which half of the final checks applies.
struct WorkshopRow {
    const char* name;
    std::vector<std::string> flags;
    Command command;
    bool fails;
    // The line is hung up once the dialog holds its port.
    bool hangUp = false;
};

std::ostream& operator<<(std::ostream& out, const WorkshopRow& row) {
    return out << row.name;
}

// Each message's text carries its own number, so a check for "M111" tells which message was asked
// for, whatever its wording in a real file.
MessageList NumberedMessages() {
    MessageList list;
    for (int n = 0; n < 196; ++n)
        list.Add("M" + std::to_string(n));
    return list;
}

// The letter by which the simulator counts frames: R for the two reads, W for the clear and the
// write. For FineLineaWrite the reads made by the tick before it are thus not counted.
char LetterOf(Command command) {
    return command == Command::DiagnosiRead || command == Command::FineLineaTick ? 'R' : 'W';
}

class WorkshopFaults : public ::testing::TestWithParam<WorkshopRow> {};

TEST_P(WorkshopFaults, FailingCommandWarnsOnceClosesTheDialogAndFreesThePort) {
    const WorkshopRow& row = GetParam();
    Watchdog watchdog(row.name, std::chrono::seconds(20));
    ConsoleSim sim(ConsoleOptions::Parse(row.flags));
    sim.Start();
    SerialSettings settings;
    settings.portName = sim.SlavePath();
    const MessageList messages = NumberedMessages();
    ScriptedDialogs dialogs;

    // The test owns the port and the form gets a bare pointer, so the dialog lives in the inner
    // scope and is gone before port.reset().
    auto port = std::make_unique<ComPort>(settings);
    ASSERT_EQ(port->Status(), 0);
    bool visible = false;
    int result = -1;
    // Filled only in the TDiagnosiForm branch, yet compared in each row that does not fail; a
    // succeeding row for the other form would compare zeros with the ECU's memory.
    TroubleFlags shown{};
    {
        std::unique_ptr<QDialog> dialog;
        if (row.command == Command::DiagnosiRead || row.command == Command::DiagnosiClear) {
            auto form = std::make_unique<TDiagnosiForm>(nullptr, messages);
            form->SetPort(port.get());
            form->show();
            // Comes after SetPort and show(), so the port was opened on a working line and the
            // command is the first to meet the broken one.
            if (row.hangUp)
                sim.Server().HangUp();
            if (row.command == Command::DiagnosiRead) {
                form->LeggiDiagnosiButtonClick();
            } else {
                // The answer is queued before the click, because the question is asked and
                // answered inside the click handler.
                dialogs.answers.push_back(Dialogs::Answer::Yes);
                form->CancellaDiagnosiButtonClick();
                // The clear's question comes first; the failure's warning is what follows.
                ASSERT_FALSE(dialogs.asked.empty());
                EXPECT_EQ(dialogs.asked.front().buttons, Dialogs::Buttons::YesNo);
                // With the question removed, the check below for exactly one dialog concerns the
                // warning alone.
                dialogs.asked.erase(dialogs.asked.begin());
            }
            shown = form->FlagBytes();
            dialog = std::move(form);
        } else {
            auto form = std::make_unique<TFineLineaForm>(nullptr, messages);
            form->SetPort(port.get());
            form->show();
            if (row.hangUp)
                sim.Server().HangUp();
            // The tick is called directly, so the row does not depend on when the timer would
            // fire.
            form->TimerTimer();
            if (row.command == Command::FineLineaWrite)
                form->SetFinelineaButtonClick();
            // A timer left running would send the failing command again and warn a second time.
            if (row.fails) {
                EXPECT_FALSE(form->findChild<QTimer*>("Timer")->isActive());
            }
            dialog = std::move(form);
        }
        // Read while the dialog still exists; both values are checked after it has been destroyed.
        visible = dialog->isVisible();
        result = dialog->result();
    }
    port.reset();

    const int frames = sim.Ecu().FrameCount(LetterOf(row.command));
    if (row.fails) {
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].text, "M111");
        EXPECT_EQ(dialogs.asked[0].caption, "M110");
        EXPECT_EQ(dialogs.asked[0].icon, Dialogs::Icon::Warning);
        EXPECT_FALSE(visible);
        EXPECT_EQ(result, QDialog::Rejected);
        // Five tries of the failing command, unless the line was gone before the first.
        EXPECT_EQ(frames, row.hangUp ? 0 : 5);
    } else {
        // The streamed text is evaluated only when the check fails, so asked[0] is not touched on
        // an empty list.
        EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked[0].text;
        EXPECT_TRUE(visible);
        const auto memory = sim.Ecu().ReadMemory(
            DiagnosticExchange::kBlockAddress + DiagnosticExchange::kFlagsOffset, 16);
        EXPECT_EQ(std::vector<std::uint8_t>(shown.begin(), shown.end()), memory);
    }

    EXPECT_EQ(OpenCount(sim.SlavePath()), 0) << "the dialog's port is still open";
    // Reopening is tried only where the line still stands; after a hang-up the count of open
    // handles above has to do.
    if (!row.hangUp) {
        ComPort again(settings);
        EXPECT_EQ(again.Status(), 0);
    }
    EXPECT_LT(watchdog.Elapsed(), watchdog.Limit());
}

// A row's options can single out one letter, as "--nak-for W" does: in FineLineaWriteRefused the
// tick's read still gets through and only the write fails, five times.
INSTANTIATE_TEST_SUITE_P(
    Faults, WorkshopFaults,
    ::testing::Values(
        WorkshopRow{"DiagnosiReadBadChecksumEveryReply",
                    {"--bad-checksum-every", "1"},
                    Command::DiagnosiRead,
                    true},
        WorkshopRow{"DiagnosiReadLowerCase", {"--lower-case"}, Command::DiagnosiRead, true},
        // The first try is rejected, the second one reads the flags.
        WorkshopRow{"DiagnosiReadStrayByte", {"--stale-byte", "1"}, Command::DiagnosiRead, false},
        WorkshopRow{"DiagnosiReadLineClosed", {}, Command::DiagnosiRead, true, true},
        WorkshopRow{"DiagnosiClearByteDrops", {"--drop-every", "3"}, Command::DiagnosiClear, true},
        WorkshopRow{"DiagnosiClearNoAnswer", {"--no-answer", "W"}, Command::DiagnosiClear, true},
        WorkshopRow{"DiagnosiClearRefused", {"--nak-for", "W"}, Command::DiagnosiClear, true},
        WorkshopRow{"FineLineaBlockReadBadChecksum",
                    {"--bad-checksum-for", "R"},
                    Command::FineLineaTick,
                    true},
        WorkshopRow{"FineLineaBlockReadLineClosed", {}, Command::FineLineaTick, true, true},
        WorkshopRow{"FineLineaWriteRefused", {"--nak-for", "W"}, Command::FineLineaWrite, true}),
    RowName<WorkshopRow>);

} // namespace
