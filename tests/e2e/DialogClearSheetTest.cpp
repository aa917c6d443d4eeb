// The diagnostics dialog's clear, on its port to the stand-in ECU with its record kept in a
// station's store, and the sheet dravina report makes of that store, read back with pdftotext.
#include "console/link/ComPort.h"
#include "console/workshop/CDiagnosiForm.h"
#include "platform/production/ProductionLog.h"
#include "tests/console/workshop/EcuLine.h"
#include "tests/console/workshop/Messages.h"
#include "tests/e2e/Station.h"
#include "tests/support/LineText.h"
#include "tests/support/ScriptedDialogs.h"

#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using ::testing::HasSubstr;

namespace {

// The stand-in ECU's own numbers, as its end-of-line block holds them.
const std::string kEngine = "AM6-3344521";
const std::string kFrame = "ZDMVA12B0CB004711";

// One clear is followed through the places that must show it: the ECU's memory, the station's
// history and the printed sheet. The history and the report are both asked by engine number, so a
// record kept without the number read from the ECU would not be found.
TEST(DialogClearSheet, TheDialogsClearNamesTheEcuAndShowsOnItsSheet) {
    Station station;
    ProductionSettings settings;
    settings.store = StoreAddress::SQLiteFile(station.Store());
    settings.queuePath = station.folder / "data/dravina/production-queue.jsonl";
    settings.station = "EOL-3";
    ProductionLog records(settings);

    EcuLine line({"--poke", "00020008=3D"});
    ComPort port(line.Settings());
    const MessageList messages = NumberedMessages();
    ScriptedDialogs dialogs;
    TDiagnosiForm form(nullptr, messages);
    form.SetPort(&port);
    form.SetPortDevice(line.Settings().portName);
    form.SendRecordsTo(&records);
    form.show();
    form.findChild<QPushButton*>("LeggiDiagnosiButton")->click();
    // The answer has to be queued before the click, because click() runs the button's handler
    // before it returns and the handler's question takes its answer from here.
    dialogs.answers.push_back(Dialogs::Answer::Yes);
    form.findChild<QPushButton*>("CancellaDiagnosiButton")->click();
    ASSERT_EQ(line.Ecu().ReadMemory(0x00020008, 1), std::vector<std::uint8_t>{0});

    const auto kept = station.History({"--engine", kEngine});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(S(kept[0]["operation"]), "trouble_codes_clear");
    EXPECT_EQ(S(kept[0]["frame_number"]), kFrame);

    const ProgramRun report =
        station.Run(DRAVINA_PATH, {"report", "--engine", kEngine, "--frame", kFrame, "--pdf",
                                   "sheet.pdf", "--messages", "English.dvl"});
    ASSERT_EQ(report.status, 0) << report.err;
    const ProgramRun text =
        RunProgram({"/usr/bin/pdftotext", "-layout", "sheet.pdf", "-"}, {station.folder.Path()});
    ASSERT_EQ(text.status, 0) << text.err;
    const std::string& t = text.out;
    // These are regular expressions, so the gaps between columns may have any width. Only the form
    // of the time is checked, since the clear happens when the test runs.
    const std::string time = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";
    EXPECT_TRUE(HasLine(t, "Engine number\\s+" + kEngine)) << t;
    EXPECT_TRUE(HasLine(t, "Frame number\\s+" + kFrame)) << t;
    EXPECT_TRUE(HasLine(t, time + "\\s+Trouble-code clear\\s+EOL-3\\s+\\S+\\s+done")) << t;
    // The codes the dialog read before its clear, with their descriptions.
    const ProgramRun raw =
        RunProgram({"/usr/bin/pdftotext", "-raw", "sheet.pdf", "-"}, {station.folder.Path()});
    // The raw order keeps a code and its description next to each other, which the second search
    // needs as one run of text.
    EXPECT_THAT(raw.out, HasSubstr("P0105"));
    EXPECT_THAT(raw.out, HasSubstr("P1231 Fuel pump relay: circuit open"));

    const ProgramRun pages = RunProgram(
        {"/usr/bin/pdftoppm", "-png", "-r", "60", "sheet.pdf", "page"}, {station.folder.Path()});
    EXPECT_EQ(pages.status, 0) << pages.err;
    // pdftoppm pads page numbers to the width of the last one, so this name also means a sheet of
    // fewer than ten pages.
    EXPECT_TRUE(std::filesystem::exists(station.folder / "page-1.png"));
}

} // namespace
