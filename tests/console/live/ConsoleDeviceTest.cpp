/*
 * Checks what ConsoleDevice reads out of a device document: quantities, serial settings, throttle
 * record and ECU address. Describe turns all parts into one text and catches the failure of each
 * part separately, so an expected text also shows which parts survive a bad row. The cases build
 * their tables in memory, except for the one that loads the sample file. Further tests cover a
 * file that does not load and the console code in a file name.
 */
#include "console/live/ConsoleDevice.h"

#include "DemoDevice.h"
#include "DeviceRows.h"
#include "console/config/Appcfg.h"
#include "console/link/SerialSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace console;

namespace {

using namespace device_rows;
using namespace platform;

const std::string kSamplePath = std::string(DRAVINA_DATA_DIR) + "/" + kDemoDeviceFile;

// An empty result means that nothing was thrown. Exceptions not derived from std::exception pass
// through and fail the test.
std::string ErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The quotes keep an empty value, '', apart from an absent one, -.
std::string Text(const std::optional<std::string>& value) {
    return value ? "'" + *value + "'" : "-";
}

// Every part of a device as one text, each failure by its message.
std::string Describe(const ConsoleDevice& device) {
    std::ostringstream out;
    const std::string loadError = ErrorOf([&] { device.CheckLoaded(); });
    out << "load: " << (loadError.empty() ? "ok" : loadError) << "\n";

    // There are three outcomes: an exception, a null pointer without one, and a table. The error
    // is looked at first because the pointer is null after an exception too.
    const ConsoleDevice::Quantities* quantities = nullptr;
    const std::string quantitiesError = ErrorOf([&] { quantities = device.FrameQuantities(); });
    out << "quantities: ";
    if (!quantitiesError.empty())
        out << quantitiesError;
    else if (!quantities)
        out << "none";
    else
        out << quantities->names.size();
    out << "\n";

    // The main window applies the row only to settings that name no port.
    SerialSettings serial;
    // With the name empty and the rate 0, a document without a serial row shows as '' 0, followed
    // by the defaults 8 0 1 40.
    serial.portName.clear();
    serial.baudRate = 0;
    // ApplyTo can fail halfway and keeps what it set before. With TASTO_DECR missing, COM2, 4800
    // and 7 are in place while parity, stop bits and block size still show 0 1 40.
    const std::string serialError = ErrorOf([&] { device.Serial().ApplyTo(serial); });
    out << "serial: '" << serial.portName << "' " << serial.baudRate << " " << serial.byteSize
        << " " << serial.parity << " " << serial.stopBits << " " << serial.blockSize;
    if (!serialError.empty())
        out << " raises " << serialError;
    out << "\n";

    const ConsoleDevice::ThrottleRecord& throttle = device.Throttle();
    // Reading the record raises nothing; its error comes out here. The fields read before the
    // error stay filled, so both are printed.
    const std::string throttleError = ErrorOf([&] { throttle.Check(); });
    out << "throttle: " << (throttle.found ? "row" : "no row") << " " << Text(throttle.address)
        << " " << Text(throttle.minName) << " " << Text(throttle.maxName) << " "
        << (throttle.writeAfterOk ? (*throttle.writeAfterOk ? "write" : "keep") : "-");
    if (!throttleError.empty())
        out << " raises " << throttleError;
    out << "\n";

    // An absent address is passed as an empty text and gives none. "00020A10" is hexadecimal:
    // 131072 + 2576 = 133648.
    const auto address = ConsoleDevice::EcuAddress(throttle.address.value_or(""));
    out << "address: " << (address ? std::to_string(*address) : "none") << "\n";
    return out.str();
}

// Each number differs from its default, so a field that was not applied shows up: 7 for 8 data
// bits, parity 1 for 0, 2 stop bits for 1, block size 32 for 40. The blanks around COM2 must be
// trimmed.
const Row kSerial = {{"CODICE_OGGETTO", "8"}, {"NOME_OGGETTO", " COM2 "},
                     {"TIPO_OGGETTO", "32"},  {"NUMERO_POSIZIONE", "4800"},
                     {"NUMERO_GRUPPO", "7"},  {"TASTO_INCR", "2"},
                     {"TASTO_DECR", "1"}};
// LABEL_DECR holds the name of the minimum and LABEL_INCR that of the maximum. The 0 in
// NUMERO_POSIZIONE reads as "keep". The blanks in the code and the address test the trimming.
const Row kThrottle = {{"CODICE_OGGETTO", " 9"},
                       {"NOME_MAX", " 00020A10 "},
                       {"NUMERO_POSIZIONE", "0"},
                       {"LABEL_INCR", "HI"},
                       {"LABEL_DECR", "LO"}};
const Row kSpeed = Quantity("Speed", "S_MAX", "S_MIN", "0", "1", "1", "0");

// Takes its own copy of the list, so the shared kColumns stays whole for the other cases. A name
// that is not in the list changes nothing.
std::vector<std::string> Without(std::vector<std::string> columns, const std::string& column) {
    std::erase(columns, column);
    return columns;
}

struct Case {
    // Becomes GoogleTest's printed form of the parameter through PrintTo.
    const char* name;
    // Fills the document; none reads the sample file.
    std::function<void(AppCfg&)> fill;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleDeviceCases : public testing::TestWithParam<Case> {};

TEST_P(ConsoleDeviceCases, GivesEachPartOrTheErrorItsRowsMet) {
    const Case& c = GetParam();
    // A case without a fill function goes through Load and the sample file; the others hand a
    // finished document to the constructor.
    if (!c.fill) {
        EXPECT_EQ(Describe(ConsoleDevice::Load(kSamplePath)), c.expected);
        return;
    }
    AppCfg document;
    c.fill(document);
    EXPECT_EQ(Describe(ConsoleDevice(document)), c.expected);
}

// An address counts only with exactly eight upper-case hexadecimal digits. Five, seven or ten
// digits and lower-case letters give none, though the text itself is kept as read. The throttle
// record is filled in the order address, names, flag: a missing label column leaves the address
// alone, while a bad flag leaves address and names. The port name /dev/ttyUSB0 turns into COM1,
// but the rest of its row still applies.
INSTANTIATE_TEST_SUITE_P(
    Files, ConsoleDeviceCases,
    testing::Values(
        Case{"Sample", nullptr,
             "load: ok\nquantities: 12\nserial: 'COM1' 19200 8 0 1 40\n"
             "throttle: row '00020A10' 'TPS_RAW_MIN' 'TPS_RAW_MAX' write\n"
             "address: 133648\n"},
        Case{"TrimmedRows",
             [](AppCfg& d) {
                 // The serial and throttle rows share the table with the quantity and are not
                 // counted as quantities, so the count is 1.
                 AddTable(d, "T", {kSpeed, kSerial, kThrottle});
             },
             "load: ok\nquantities: 1\nserial: 'COM2' 4800 7 1 2 32\n"
             "throttle: row '00020A10' 'LO' 'HI' keep\naddress: 133648\n"},
        Case{"NoRecords", [](AppCfg& d) { AddTable(d, "T", {kSpeed}); },
             "load: ok\nquantities: 1\nserial: '' 0 8 0 1 40\n"
             "throttle: no row - - - -\naddress: none\n"},
        Case{"PortBeyondCom4",
             [](AppCfg& d) { AddTable(d, "T", {With(kSerial, "NOME_OGGETTO", "/dev/ttyUSB0")}); },
             "load: ok\nquantities: 0\nserial: 'COM1' 4800 7 1 2 32\n"
             "throttle: no row - - - -\naddress: none\n"},
        Case{"ShortSerialRecord",
             [](AppCfg& d) { AddTable(d, "T", {With(kSerial, "NUMERO_GRUPPO", "")}); },
             "load: ok\nquantities: 0\n"
             "serial: 'COM2' 4800 8 0 1 40 raises '' is not a valid integer value\n"
             "throttle: no row - - - -\naddress: none\n"},
        Case{"SerialColumnMissing",
             [](AppCfg& d) { AddTable(d, "T", {kSerial}, Without(kColumns, "TASTO_DECR")); },
             "load: ok\nquantities: 0\n"
             "serial: 'COM2' 4800 7 0 1 40 raises Field Not Found: TASTO_DECR\n"
             "throttle: no row - - - -\naddress: none\n"},
        Case{"BadAddress",
             [](AppCfg& d) { AddTable(d, "T", {With(kThrottle, "NOME_MAX", "20a10")}); },
             "load: ok\nquantities: 0\nserial: '' 0 8 0 1 40\n"
             "throttle: row '20a10' 'LO' 'HI' keep\naddress: none\n"},
        Case{"LowerCaseDigits",
             [](AppCfg& d) { AddTable(d, "T", {With(kThrottle, "NOME_MAX", "00020a10")}); },
             "load: ok\nquantities: 0\nserial: '' 0 8 0 1 40\n"
             "throttle: row '00020a10' 'LO' 'HI' keep\naddress: none\n"},
        Case{"SevenDigits",
             [](AppCfg& d) { AddTable(d, "T", {With(kThrottle, "NOME_MAX", "00020A1")}); },
             "load: ok\nquantities: 0\nserial: '' 0 8 0 1 40\n"
             "throttle: row '00020A1' 'LO' 'HI' keep\naddress: none\n"},
        // The throttle calibration refuses it; the end-of-line dialog takes the first 8.
        Case{"TenDigits",
             [](AppCfg& d) { AddTable(d, "T", {With(kThrottle, "NOME_MAX", "00020A10FF")}); },
             "load: ok\nquantities: 0\nserial: '' 0 8 0 1 40\n"
             "throttle: row '00020A10FF' 'LO' 'HI' keep\naddress: none\n"},
        Case{"ThrottleLabelsMissing",
             [](AppCfg& d) { AddTable(d, "T", {kThrottle}, Without(kColumns, "LABEL_DECR")); },
             "load: ok\nquantities: 0\nserial: '' 0 8 0 1 40\n"
             "throttle: row '00020A10' - - - raises Field Not Found: LABEL_DECR\n"
             "address: 133648\n"},
        Case{"ThrottleFlagNotAnInteger",
             [](AppCfg& d) { AddTable(d, "T", {With(kThrottle, "NUMERO_POSIZIONE", "x")}); },
             "load: ok\nquantities: 0\nserial: '' 0 8 0 1 40\n"
             "throttle: row '00020A10' 'LO' 'HI' - raises 'x' is not a valid integer value\n"
             "address: 133648\n"},
        Case{"AddressColumnMissing",
             [](AppCfg& d) {
                 // Quantity rows read NOME_MAX as well, so its absence fails both the quantities
                 // and the throttle record. The row still counts as found.
                 AddTable(d, "T", {kSpeed, kThrottle}, Without(kColumns, "NOME_MAX"));
             },
             "load: ok\nquantities: Field Not Found: NOME_MAX\nserial: '' 0 8 0 1 40\n"
             "throttle: row - - - - raises Field Not Found: NOME_MAX\naddress: none\n"},
        Case{"OddConstants",
             [](AppCfg& d) {
                 // A single constant row makes the quantities null without an error, and the
                 // throttle row is read all the same.
                 AddTable(d, "T", {kSpeed, Constant("S_MAX", "1"), kThrottle});
             },
             "load: ok\nquantities: none\nserial: '' 0 8 0 1 40\n"
             "throttle: row '00020A10' 'LO' 'HI' keep\naddress: 133648\n"}));

TEST(ConsoleDevice, AFileThatDoesNotLoadKeepsItsErrorAndGivesNoRows) {
    TempFolder folder;
    // The folder is new and empty, so the path names no file.
    const std::string path = folder / kDemoDeviceFile;
    // After a failed load the other parts raise what an empty AppCfg raises for its first table.
    // That text is taken from AppCfg itself, so a change of its wording does not break this test.
    // The address has no error of its own and is simply none.
    EXPECT_EQ(Describe(ConsoleDevice::Load(path)),
              "load: Load " + path + "\nNo such file or directory\nquantities: " +
                  ErrorOf([] { AppCfg().TableName(0); }) + "\nserial: '' 0 8 0 1 40 raises " +
                  ErrorOf([] { AppCfg().TableName(0); }) + "\nthrottle: no row - - - - raises " +
                  ErrorOf([] { AppCfg().TableName(0); }) + "\naddress: none\n");
}

// An empty code means that the name holds none.
struct NameCase {
    const char* path;
    const char* code;
};

class ConsoleCodeOfName : public testing::TestWithParam<NameCase> {};

TEST_P(ConsoleCodeOfName, IsEightCharactersBetweenUnderscoreAndDollar) {
    EXPECT_EQ(ConsoleDevice::CodeOfFileName(GetParam().path), GetParam().code);
}

// The case of the letters is kept, so "cns_demo0001$01.dcn" gives "demo0001". In
// "A$B_ABCDEFGH$01.DCN" the '$' in front of the underscore must not be taken for the end of the
// code.
INSTANTIATE_TEST_SUITE_P(
    Names, ConsoleCodeOfName,
    testing::Values(NameCase{"CNS_DEMO0001$01.DCN", "DEMO0001"},
                    NameCase{"/data/cns_demo0001$01.dcn", "demo0001"},
                    NameCase{"C:\\data\\CNS_ABCDEFGH$01.DCN", "ABCDEFGH"},
                    NameCase{"CNS_ABC$01.DCN", ""}, NameCase{"CNS_ABCDEFGHI$01.DCN", ""},
                    NameCase{"CNS_ABCDEFGH.DCN", ""}, NameCase{"CNS.ABCDEFGH$01.DCN", ""},
                    NameCase{"ABCDEFGH$01.DCN", ""}, NameCase{"A$B_ABCDEFGH$01.DCN", "ABCDEFGH"}));

} // namespace
