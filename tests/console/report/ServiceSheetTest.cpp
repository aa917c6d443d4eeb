// The service sheet of one engine from records the store's own writer kept, on SQLite and on
// PostgreSQL, read back with pdftotext and drawn with pdftoppm.
#include "console/report/ServiceSheet.h"
#include "console/messages/MessageList.h"
#include "console/shell/LoadMessages.h"
#include "platform/production/ProductionStore.h"
#include "tests/platform/production/TestStores.h"
#include "tests/support/LineText.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace console;
using namespace platform;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kEngine = "AM6-900001";
const std::string kSha = std::string(64, 'a');

ProductionRecord Stamped(const std::string& operation, const std::string& at,
                         const std::string& engine = kEngine) {
    ProductionRecord record = ProductionRecord::Begin("dravina", operation);
    record.recordedAt = at;
    record.station = "EOL-2";
    record.operatorName = "mrossi";
    record.engineNumber = engine;
    record.frameNumber = "ZDM-77";
    // Done unless a test says otherwise: a record begun and not finished is "started".
    record.Finish();
    return record;
}

QJsonObject Object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// A download, an end-of-line write, a clear of two codes and a failed identification of the
// engine, and a write of another engine, which its sheet must leave out.
std::vector<ProductionRecord> Workshop() {
    ProductionRecord download = Stamped("download", "2026-12-24T07:50:12.345Z");
    download.program = "fessolt";
    download.programFile = "/srv/programs/AM6_R12.kpg";
    download.programSha256 = kSha;
    download.cpu = "H8S2345";
    download.kernelSource = "built-in";
    download.kernelLabel = "KERNEL H8S2345 V1";
    download.kernelSha256 = std::string(64, 'b');
    download.flashState = "programmed";
    download.blocksDone = 508;
    download.blocksTotal = 508;

    ProductionRecord write = Stamped("eol_write", "2026-12-24T08:01:00.000Z");
    write.eolBefore = Object(R"({"engine_number": {"text": "AM6-3344521"},
                                "frame_number": {"text": "ZDM-77"}, "map_id": {"raw": 258, "text": "258"}})");
    write.eolAfter = Object(R"({"engine_number": {"text": "AM6-900001"},
                               "frame_number": {"text": "ZDM-77"}, "map_id": {"raw": 9, "text": "9"}})");

    ProductionRecord clear = Stamped("trouble_codes_clear", "2026-12-24T08:05:30.000Z");
    clear.troubleCodes = Object(R"({"read": ["P0118", "P1231"], "after_clear": []})");

    ProductionRecord identify = Stamped("identify", "2026-12-24T08:06:00.000Z");
    identify.ecuCodeD = "CAL00001";
    identify.ecuCodeQ = "DEMO0001";
    identify.ecuCodeV = "VER00001";
    identify.Failed(40, "The ECU answers wrongly");

    ProductionRecord other = Stamped("eol_write", "2026-12-24T09:00:00.000Z", "AM6-111111");
    other.station = "OTHER-STATION";
    return {download, write, clear, identify, other};
}

// The text with every run of blanks and line ends as one blank: what a cell says, however its
// lines broke.
std::string Flat(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

MessageList Messages(const char* file) {
    MessageList messages;
    EXPECT_TRUE(LoadConsoleMessages(std::string(DRAVINA_DATA_DIR) + "/" + file, messages));
    return messages;
}

struct Sheet {
    int pages = 0;
    // As laid out on the page, and in the order it was drawn (each cell whole).
    std::string text;
    std::string drawn;
    int pngs = 0;
};

// Writes the sheet, reads it back as text and draws its pages.
Sheet Make(const TempFolder& folder, const std::vector<ProductionRecord>& records,
           const MessageList& messages, const std::string& name) {
    const std::string pdf = folder / (name + ".pdf");
    Sheet sheet;
    sheet.pages =
        ServiceSheet(records, messages, kEngine, "production.sqlite", "2026-12-24T10:00:00.000Z")
            .Write(pdf);
    const ProgramRun text =
        RunProgram({"/usr/bin/pdftotext", "-layout", pdf, "-"}, {folder.Path()});
    EXPECT_EQ(text.status, 0) << text.err;
    sheet.text = text.out;
    const ProgramRun raw = RunProgram({"/usr/bin/pdftotext", "-raw", pdf, "-"}, {folder.Path()});
    EXPECT_EQ(raw.status, 0) << raw.err;
    sheet.drawn = raw.out;
    const ProgramRun png =
        RunProgram({"/usr/bin/pdftoppm", "-png", "-r", "60", pdf, folder / name}, {folder.Path()});
    EXPECT_EQ(png.status, 0) << png.err;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        if (entry.path().filename().string().rfind(name + "-", 0) == 0 &&
            entry.path().extension() == ".png" && entry.file_size() > 1000)
            ++sheet.pngs;
    return sheet;
}

class StoredSheet : public ::testing::TestWithParam<StoreKind> {
protected:
    StoredSheet() : store(GetParam().make(folder)) {
        ProductionStore writer(Address());
        writer.Migrate();
        writer.Insert(Workshop());
    }
    StoreAddress Address() const { return StoreAddress::Parse(store->Address()); }

    TempFolder folder;
    std::unique_ptr<TestStore> store;
};

TEST_P(StoredSheet, TheEnginesRecordsOldestFirstAndNoOthers) {
    const auto records = ServiceSheet::Records(Address(), kEngine, {});
    std::vector<std::string> operations;
    for (const ProductionRecord& record : records)
        operations.push_back(record.operation);
    EXPECT_EQ(operations, (std::vector<std::string>{"download", "eol_write", "trouble_codes_clear",
                                                    "identify"}));
    // The trouble codes come back from the store's own column.
    EXPECT_EQ(records[2].troubleCodes["read"].toArray(), (QJsonArray{"P0118", "P1231"}));
    EXPECT_TRUE(records[2].troubleCodes["after_clear"].toArray().isEmpty());
    EXPECT_EQ(ServiceSheet::Records(Address(), kEngine, "ZDM-77").size(), 4u);
    EXPECT_TRUE(ServiceSheet::Records(Address(), kEngine, "ZDM-78").empty());
    EXPECT_TRUE(ServiceSheet::Records(Address(), "AM6-9", {}).empty());
}

TEST_P(StoredSheet, SaysEverythingTheRecordsHoldInEnglish) {
    const Sheet sheet = Make(folder, ServiceSheet::Records(Address(), kEngine, {}),
                             Messages("English.dvl"), "english");
    const std::string& t = sheet.text;
    EXPECT_EQ(sheet.pages, 1);
    EXPECT_EQ(sheet.pngs, 1);
    EXPECT_TRUE(HasLine(t, "Service sheet")) << t;
    EXPECT_TRUE(HasLine(t, "Engine number\\s+AM6-900001")) << t;
    EXPECT_TRUE(HasLine(t, "Frame number\\s+ZDM-77")) << t;
    EXPECT_TRUE(HasLine(t, "Calibration code\\s+CAL00001")) << t;
    EXPECT_TRUE(HasLine(t, "Console code\\s+DEMO0001")) << t;
    EXPECT_TRUE(HasLine(t, "Third code\\s+VER00001")) << t;
    EXPECT_TRUE(HasLine(t, "Printed \\(UTC\\)\\s+2026-12-24 10:00:00")) << t;
    // Every operation with its time, station, operator and result, oldest first.
    EXPECT_TRUE(HasLine(t, "Time \\(UTC\\)\\s+Operation\\s+Station\\s+Operator\\s+Result")) << t;
    EXPECT_TRUE(HasLine(t, "2026-12-24 07:50:12\\s+Flash download\\s+EOL-2\\s+mrossi\\s+done"))
        << t;
    EXPECT_TRUE(HasLine(t, "2026-12-24 08:01:00\\s+End-of-line write\\s+EOL-2\\s+mrossi\\s+done"))
        << t;
    EXPECT_TRUE(HasLine(t, "2026-12-24 08:05:30\\s+Trouble-code clear\\s+EOL-2\\s+mrossi\\s+done"))
        << t;
    EXPECT_TRUE(HasLine(t, "2026-12-24 08:06:00\\s+Identification\\s+EOL-2\\s+mrossi\\s+failed: "
                           "The ECU answers wrongly"))
        << t;
    // The codes the clear took, each with its description, and none after it.
    EXPECT_TRUE(HasLine(t, "Time \\(UTC\\)\\s+Read before the clear\\s+Read after the clear")) << t;
    EXPECT_TRUE(HasLine(t, "2026-12-24 08:05:30\\s+P0118\\s+Engine temperature sensor:.*\\s+none"))
        << t;
    EXPECT_THAT(Flat(sheet.drawn), HasSubstr("P0118 Engine temperature sensor: signal high"));
    EXPECT_TRUE(HasLine(t, "P1231\\s+Fuel pump relay: circuit open")) << t;
    // The fields the write changed, and only those.
    EXPECT_TRUE(HasLine(t, "Engine number\\s+AM6-3344521\\s+AM6-900001")) << t;
    EXPECT_TRUE(HasLine(t, "Map ID\\s+258\\s+9")) << t;
    EXPECT_FALSE(HasLine(t, "Frame number\\s+ZDM-77\\s+ZDM-77")) << t;
    // The download with its file, digest and kernel.
    EXPECT_TRUE(HasLine(t, "Program file\\s+/srv/programs/AM6_R12.kpg")) << t;
    EXPECT_TRUE(HasLine(t, "SHA-256\\s+" + kSha)) << t;
    EXPECT_TRUE(HasLine(t, "CPU\\s+H8S2345")) << t;
    EXPECT_TRUE(HasLine(t, "Kernel\\s+KERNEL H8S2345 V1, built-in")) << t;
    EXPECT_TRUE(HasLine(t, "Kernel SHA-256\\s+" + std::string(64, 'b'))) << t;
    EXPECT_TRUE(HasLine(t, "Flash\\s+programmed \\(508 / 508\\)")) << t;
    EXPECT_TRUE(HasLine(t, "Service sheet\\s+Engine number AM6-900001\\s+Page 1 of 1")) << t;
    EXPECT_THAT(t, Not(HasSubstr("OTHER-STATION")));
}

TEST_P(StoredSheet, SpeaksItalianFromItsMessageFile) {
    const Sheet sheet = Make(folder, ServiceSheet::Records(Address(), kEngine, {}),
                             Messages("Italiano.dvl"), "italiano");
    const std::string& t = sheet.text;
    EXPECT_EQ(sheet.pngs, 1);
    EXPECT_TRUE(HasLine(t, "Scheda di servizio")) << t;
    EXPECT_TRUE(HasLine(t, "Ora \\(UTC\\)\\s+Operazione\\s+Postazione\\s+Operatore\\s+Esito")) << t;
    EXPECT_TRUE(
        HasLine(t, "2026-12-24 07:50:12\\s+Programmazione flash\\s+EOL-2\\s+mrossi\\s+eseguita"))
        << t;
    EXPECT_THAT(Flat(sheet.drawn), HasSubstr("Letti prima della cancellazione"));
    EXPECT_THAT(Flat(sheet.drawn), HasSubstr("Letti dopo la cancellazione"));
    EXPECT_THAT(Flat(sheet.drawn), HasSubstr("P0118 Sensore temperatura motore: segnale alto"));
    EXPECT_TRUE(HasLine(t, "File programma\\s+/srv/programs/AM6_R12.kpg")) << t;
    EXPECT_TRUE(HasLine(t, ".*Pagina 1 di 1")) << t;
    EXPECT_THAT(t, Not(HasSubstr("Service sheet")));
    EXPECT_THAT(t, Not(HasSubstr("Flash download")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoredSheet, ::testing::ValuesIn(TestStoreKinds()),
                         [](const auto& info) { return info.param.name; });

TEST(ServiceSheet, ALongHistoryGoesOnToASecondPageEachPageNumbered) {
    TempFolder folder;
    std::vector<ProductionRecord> records;
    for (int i = 0; i < 40; ++i) {
        ProductionRecord record =
            Stamped("identify", "2026-12-24T08:" + std::string(i < 10 ? "0" : "") +
                                    std::to_string(i) + ":00.000Z");
        records.push_back(record);
    }
    records.push_back(Workshop()[0]);
    const Sheet sheet = Make(folder, records, Messages("English.dvl"), "long");
    EXPECT_EQ(sheet.pages, 2);
    EXPECT_EQ(sheet.pngs, 2);
    EXPECT_TRUE(HasLine(sheet.text, ".*Page 1 of 2")) << sheet.text;
    EXPECT_TRUE(HasLine(sheet.text, ".*Page 2 of 2")) << sheet.text;
    // The last operation and the download after all the others, whichever page they fell on.
    EXPECT_TRUE(HasLine(sheet.text, "2026-12-24 08:39:00\\s+Identification.*")) << sheet.text;
    EXPECT_TRUE(HasLine(sheet.text, "SHA-256\\s+" + kSha)) << sheet.text;
}

TEST(ServiceSheet, WritesNoMarkupAndLeavesNoTemporaryBehind) {
    TempFolder folder;
    ProductionRecord record = Stamped("eol_write", "2026-12-24T08:01:00.000Z");
    record.station = "&amp;<b>";
    record.eolBefore = Object(R"({"frame_number": {"text": "<i>x</i>"}})");
    record.eolAfter = Object(R"({"frame_number": {"text": "ZDM-77"}})");
    const Sheet sheet = Make(folder, {record}, Messages("English.dvl"), "plain");
    EXPECT_THAT(Flat(sheet.drawn), HasSubstr("&amp;<b>"));
    EXPECT_TRUE(HasLine(sheet.text, "Frame number\\s+<i>x</i>\\s+ZDM-77")) << sheet.text;
    // The writer's temporary is ".plain.pdf.XXXXXX".
    for (const std::string& entry : folder.Entries())
        EXPECT_EQ(entry.rfind(".plain.pdf", 0), std::string::npos) << entry;
    EXPECT_TRUE(folder.Entries().count("plain.pdf"));
}

TEST(ServiceSheet, AFolderThatCannotBeWrittenIsSaidWithThePath) {
    TempFolder folder;
    const std::string pdf = folder / "missing/sheet.pdf";
    try {
        ServiceSheet({Stamped("identify", "2026-12-24T08:01:00.000Z")}, Messages("English.dvl"),
                     kEngine, "store", "2026-12-24T10:00:00.000Z")
            .Write(pdf);
        FAIL() << "no error";
    } catch (const EServiceSheet& error) {
        EXPECT_THAT(error.what(), HasSubstr("Cannot write the service sheet " + pdf + ": "));
    }
}

TEST(ServiceSheet, ALinkPlantedUnderItsNameIsRefusedAndItsTargetLeftAlone) {
    TempFolder folder;
    WriteWholeFile(folder / "target", "kept");
    std::filesystem::create_symlink(folder / "target", folder / "sheet.pdf");
    try {
        ServiceSheet({Stamped("identify", "2026-12-24T08:01:00.000Z")}, Messages("English.dvl"),
                     kEngine, "store", "2026-12-24T10:00:00.000Z")
            .Write(folder / "sheet.pdf");
        FAIL() << "no error";
    } catch (const EServiceSheet& error) {
        EXPECT_THAT(error.what(), HasSubstr("sheet.pdf: it is a symbolic link"));
    }
    EXPECT_EQ(ReadWholeFile(folder / "target"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "sheet.pdf"));
}

TEST(ServiceSheet, SuggestsAFileNameNoEngineNumberCanTurnIntoAPath) {
    const std::pair<std::string, std::string> cases[] = {
        {"AM6-900001", "ServiceSheet_AM6-900001.pdf"},
        {"../etc/x y", "ServiceSheet____etc_x_y.pdf"},
        {"", "ServiceSheet_.pdf"},
    };
    for (const auto& [engine, name] : cases)
        EXPECT_EQ(ServiceSheet::FileName(engine), name) << engine;
}

} // namespace
