/*
 * Keeps the settings file as a table in memory, each record marked by a code: "0" the device file,
 * "1" the serial line, "2" the calibration folder, "5" the message file, "3" the channel count and
 * "4" one channel. Reading copies records into the fields; writing puts fields and shown flags
 * back and saves the whole document. Channel records count by their order, so the first "4" record
 * belongs to quantity 0. Until an open succeeds there is no document, and ReadSettings,
 * WriteSettings and ApplyChannelSettings test for that first.
 */
#include "console/shell/ConsoleSettings.h"

#include "console/config/Appcfg.h"
#include "console/live/PacchettoCons.h"
#include "platform/Convert.h"
#include "platform/Exception.h"
#include "platform/files/Files.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialPort.h"

#include <string>
#include <system_error>

namespace console {

using namespace platform;

namespace {

const std::string kDocumentName = "DOCCNSCFGTABLE";
const std::string kTable = "CNSCFGTABLE";
const std::string kCode = "CODICE_OGGETTO";
const std::string kFileNameField = "FILE_NAME";
const std::string kNumber = "NUMERO_POS";
const std::string kCounterName = "Counter_Of_Total_Channels";
const std::string kChannelPrefix = "Channel_";

// Channel records as they stand before any device was seen.
constexpr int kDefaultChannels = 254;
// Without a device the write clears channels 0 to this one.
constexpr int kLastClearedChannel = 64;
// The settings are the user's alone, whatever an older file allowed.
constexpr mode_t kSettingsMode = 0600;

void ShowAll(PacchettoCons& packet) {
    for (int i = 0; i < packet.QuantityCount(); ++i)
        packet.Show(i);
}

} // namespace

const std::string ConsoleSettings::kFileName = "C_Cns.cfg";

std::string ConsoleSettings::PathIn(const std::string& startFolder) {
    return startFolder + "/" + kFileName;
}

void ConsoleSettings::CreateDefaultSettings(const std::string& path) {
    DefaultDocument()->Save(path, kDocumentName, true, kSettingsMode);
}

std::unique_ptr<AppCfg> ConsoleSettings::DefaultDocument() {
    auto document = std::make_unique<AppCfg>();
    AppCfg& doc = *document;
    doc.SetKey("COMPANY", "OSTREL PRAX");
    doc.SetKey("APPLICATION", "DRAVINA'99");
    doc.SetKey("VERSION", "3.0");
    doc.AddTable(kTable);
    doc.AddField(kTable, kCode);
    doc.AddField(kTable, kFileNameField);
    doc.AddField(kTable, kNumber);

    // Fields are set by record index, so this counter must advance once for each added record. It
    // ends at 5 + 254 = 259.
    unsigned record = 0;
    auto add = [&](const std::string& code, const std::string& name, const std::string& number) {
        doc.AddRecord(kTable);
        doc.SetField(kTable, kCode, code, record);
        if (!name.empty())
            doc.SetField(kTable, kFileNameField, name, record);
        if (!number.empty())
            doc.SetField(kTable, kNumber, number, record);
        ++record;
    };
    add("0", "", "");
    add("1", "COM1", "38400");
    add("2", "", "");
    add("5", "", "");
    // The count has to equal the number of "4" records added below, here Channel_0 to Channel_253,
    // all marked shown.
    add("3", kCounterName, std::to_string(kDefaultChannels));
    for (int n = 0; n < kDefaultChannels; ++n)
        add("4", kChannelPrefix + std::to_string(n), "1");
    return document;
}

ConsoleSettings::ConsoleSettings() = default;
ConsoleSettings::~ConsoleSettings() = default;

void ConsoleSettings::Open(const std::string& startFolder) {
    const std::string path = PathIn(startFolder);
    if (!FileExists(path))
        CreateDefaultSettings(path);
    // Loaded into a local document, so that a load that raises leaves the document and the path as
    // they were.
    auto doc = std::make_unique<AppCfg>();
    doc->Load(path);
    doc_ = std::move(doc);
    path_ = path;
}

void ConsoleSettings::OpenForReading(const std::string& startFolder) {
    const std::string path = PathIn(startFolder);
    std::unique_ptr<AppCfg> doc;
    if (FileExists(path)) {
        doc = std::make_unique<AppCfg>();
        doc->Load(path);
    } else {
        doc = DefaultDocument();
    }
    doc_ = std::move(doc);
    // The path is set even when no file exists there, so a later WriteSettings would save to it.
    path_ = path;
}

// Gives the lowest index when a code occurs more than once. The document must exist, since it is
// used without a test.
std::optional<unsigned> ConsoleSettings::FirstRecord(const std::string& code) const {
    const unsigned records = doc_->RecordCount(kTable);
    for (unsigned r = 0; r < records; ++r)
        if (doc_->GetField(kTable, kCode, r) == code)
            return r;
    return std::nullopt;
}

std::string ConsoleSettings::Field(const std::string& field, unsigned record) const {
    return doc_->GetField(kTable, field, record);
}

ConsoleSettings::ReadResult ConsoleSettings::ReadSettings(SettingsFields& fields) const {
    ReadResult result;
    // Without a document the fields stay untouched, and the commands depend on the device file
    // they already name.
    if (!doc_) {
        result.closeWindow = true;
        result.disableConsoleCommands = fields.ConsoleDeviceFile.empty();
        return result;
    }
    if (const auto r = FirstRecord("0"))
        fields.ConsoleDeviceFile = Field(kFileNameField, *r);
    if (const auto r = FirstRecord("2"))
        fields.CalibrationFolder = Field(kFileNameField, *r);
    if (const auto r = FirstRecord("5"))
        fields.MessagesFile = Field(kFileNameField, *r);
    result.disableConsoleCommands = fields.ConsoleDeviceFile.empty();

    // The whole name is kept: a device path is usually longer than a COM name.
    if (const auto r = FirstRecord("1")) {
        const std::string port = Field(kFileNameField, *r);
        // Port and rate are both checked before either is stored, so a bad record never leaves a
        // new port with an old rate. The file and folder fields above have been taken by then and
        // keep their new values.
        if (const std::string refusal = PortNames::Refusal(port); !refusal.empty())
            throw Exception("record code 1: " + refusal);
        const int baudRate = StrToInt(Field(kNumber, *r));
        // Taken as it stands, a rate no port can use would fail only at the port's set-up.
        if (!SerialPort::KnowsRate(baudRate))
            throw Exception("record code 1: the baud rate " + std::to_string(baudRate) +
                            " is not one a serial port can use");
        fields.SerialSettings.portName = port;
        fields.SerialSettings.baudRate = baudRate;
    }
    return result;
}

// Adds no records: a code missing from the table is not written at all. Without a document it
// returns without saving.
void ConsoleSettings::WriteSettings(const SettingsFields& fields, const PacchettoCons* packet) {
    if (!doc_)
        return;
    const int quantities = packet ? packet->QuantityCount() : 0;
    const unsigned records = doc_->RecordCount(kTable);
    auto set = [&](const std::string& field, const std::string& value, unsigned r) {
        doc_->SetField(kTable, field, value, r);
    };
    // The quantity that the next "4" record stands for. With a packet of 10 quantities, Channel_0
    // to Channel_9 are written, n reaches 10 and the loop ends; later channel records keep their
    // old values.
    int n = 0;
    for (unsigned r = 0; r < records; ++r) {
        const std::string code = doc_->GetField(kTable, kCode, r);
        if (code == "0") {
            set(kFileNameField, fields.ConsoleDeviceFile, r);
        } else if (code == "1") {
            set(kFileNameField, fields.SerialSettings.portName, r);
            set(kNumber, std::to_string(fields.SerialSettings.baudRate), r);
        } else if (code == "2") {
            set(kFileNameField, fields.CalibrationFolder, r);
        } else if (code == "5") {
            set(kFileNameField, fields.MessagesFile, r);
        } else if (code == "3") {
            set(kFileNameField, kCounterName, r);
            // Without a packet the last saved count stays.
            if (packet)
                set(kNumber, std::to_string(quantities), r);
        } else if (code == "4") {
            // A packet without quantities has no channel to write.
            if (packet && n >= quantities)
                break;
            set(kFileNameField, kChannelPrefix + std::to_string(n), r);
            set(kNumber, packet && packet->IsShown(n) == 1 ? "1" : "0", r);
            // Without a packet the loop goes on until n is 65, so 65 records, Channel_0 to
            // Channel_64, are set to "0". Leaving the loop also skips any record of another code
            // that follows; in the default table those all stand before the channels.
            ++n;
            if (packet ? n >= quantities : n > kLastClearedChannel)
                break;
        }
    }
    doc_->Save(path_, kDocumentName, true, kSettingsMode);
}

// Flags are taken over only when the saved count equals the packet's. With 12 saved, a packet of
// 12 gets its stored flags, while one of 15 has everything shown, because the records may describe
// other quantities.
ConsoleSettings::ChannelResult ConsoleSettings::ApplyChannelSettings(PacchettoCons& packet) const {
    ChannelResult result;
    if (!doc_) {
        ShowAll(packet);
        result.flags = ChannelFlags::AllShown;
        result.closeWindow = true;
        return result;
    }
    std::optional<int> stored;
    if (const auto r = FirstRecord("3")) {
        // Returns before the number is parsed, so a record under another name cannot raise a
        // conversion error; the result stays AsBuilt.
        if (Field(kFileNameField, *r) != kCounterName)
            return result;
        // With no "3" record at all this stays empty, which the test below treats like a count
        // that differs.
        stored = StrToInt(Field(kNumber, *r));
    }
    // The message file of the settings is not taken back here: it would undo a language chosen
    // since the last write.
    if (!stored || *stored != packet.QuantityCount()) {
        ShowAll(packet);
        result.flags = ChannelFlags::AllShown;
        return result;
    }
    const unsigned records = doc_->RecordCount(kTable);
    int k = 0;
    for (unsigned r = 0; r < records && k < packet.QuantityCount(); ++r) {
        if (doc_->GetField(kTable, kCode, r) != "4")
            continue;
        // Any value other than "1", an empty one included, hides the quantity.
        if (Field(kNumber, r) == "1")
            packet.Show(k);
        else
            packet.Hide(k);
        // Advances on channel records only, so records of other codes in between do not shift the
        // numbering. The order must match the one WriteSettings uses.
        ++k;
    }
    result.flags = ChannelFlags::Stored;
    return result;
}

// Tells the two kinds of failure apart by the system error number: a nonzero one becomes text,
// zero is raised again.
std::optional<std::string> ConsoleSettings::TryWriteSettings(const SettingsFields& fields,
                                                             const PacchettoCons* packet) {
    try {
        WriteSettings(fields, packet);
    } catch (const EAppCfg& error) {
        // Only a file the system refused is survived; any other error is the document's own.
        if (error.SystemError() == 0)
            throw;
        return error.Message() + ": " + std::generic_category().message(error.SystemError());
    }
    return std::nullopt;
}

} // namespace console
