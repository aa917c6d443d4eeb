/*
 * Reads the first table of a device document in three separate passes: quantities, serial row and
 * throttle row. Read runs each pass under Caught, which stores an exception for an accessor to
 * raise later, so one bad row does not stop the other passes. The serial and throttle passes fill
 * their records field by field and keep what preceded a failure, while the quantities are assigned
 * only once their pass returns. The remaining functions take addresses and console codes out of
 * text.
 */
#include "console/live/ConsoleDevice.h"

#include "console/config/Appcfg.h"
#include "console/config/NumberHelpers.h"
#include "console/link/SerialSettings.h"
#include "console/live/Variabile.h"
#include "platform/Convert.h"
#include "platform/HexText.h"
#include "platform/Text.h"
#include "platform/files/Files.h"

#include <unordered_map>

namespace console {

using namespace platform;

namespace {

// Device files are written with either ',' or '.' whatever the PC's locale.
double ReadDecimal(const std::string& text) {
    return StrToFloat(ToLocalNumberText(Trim(text)));
}

int ReadInteger(const std::string& text) {
    return StrToInt(Trim(text));
}

// The first constant row of each name, in document order.
using Constants = std::unordered_map<std::string, double>;

double ConstantValue(const Constants& constants, const std::string& name) {
    const auto found = constants.find(name);
    return found == constants.end() ? 0 : found->second;
}

// The first table's rows, read through the document's own error for a missing column.
class Rows {
public:
    explicit Rows(const AppCfg& document)
        : document_(document), table_(document.TableName(0)), count_(document.RecordCount(table_)) {
    }
    unsigned Count() const { return count_; }
    std::string Text(const char* field, unsigned r) const {
        return document_.GetField(table_, field, r);
    }
    std::string Trimmed(const char* field, unsigned r) const { return Trim(Text(field, r)); }
    // The first row whose trimmed CODICE_OGGETTO is `code`, or Count().
    unsigned Find(const char* code) const {
        // A result equal to count_ means not found, so callers test for it before reading a field
        // of the row.
        unsigned r = 0;
        while (r < count_ && Trimmed("CODICE_OGGETTO", r) != code)
            ++r;
        return r;
    }

private:
    const AppCfg& document_;
    // Must stay declared before count_, whose initialiser uses it: members are initialised in
    // declaration order.
    std::string table_;
    unsigned count_;
};

// None when the rows describe no packet.
std::optional<ConsoleDevice::Quantities> ReadQuantities(const AppCfg& document) {
    const Rows rows(document);
    // Codes are compared untrimmed here and in the loop below, unlike in Find, so a code with
    // blanks around it is neither a quantity nor a constant.
    unsigned constantRows = 0;
    for (unsigned r = 0; r < rows.Count(); ++r)
        if (rows.Text("CODICE_OGGETTO", r) == "1")
            ++constantRows;
    // Decided before any number is converted: with three constant rows the answer is none even if
    // one of their values is unreadable.
    if (constantRows % 2 != 0)
        return std::nullopt;

    ConsoleDevice::Quantities q;
    std::vector<std::string> maxNames, minNames;
    Constants constants;
    int byteSize = 0;
    for (unsigned r = 0; r < rows.Count(); ++r) {
        const std::string kind = rows.Text("CODICE_OGGETTO", r);
        if (kind == "0") {
            // Every quantity that carries data takes at least a byte of the frame, and the frame
            // must fit the worker's receive buffer: a longer description is refused here, before
            // the quantities are sorted.
            if (q.names.size() >= static_cast<std::size_t>(kMaxQuantities))
                return std::nullopt;
            q.names.push_back(rows.Trimmed("NOME_OGGETTO", r));
            maxNames.push_back(rows.Trimmed("NOME_MAX", r));
            minNames.push_back(rows.Trimmed("NOME_MIN", r));
            q.raws.push_back(ReadDecimal(rows.Text("VALORE_OGGETTO", r)));
            // The type is one byte wide.
            q.types.push_back(static_cast<std::uint8_t>(ReadInteger(rows.Text("TIPO_OGGETTO", r))));
            byteSize += Variabile::ByteWidth(q.types.back());
            // Tested after each addition, with the limit itself allowed: at 510 bytes a quantity
            // of width 1 still fits, one of width 2 makes 512 and ends the reading.
            if (byteSize > kMaxPacketBytes)
                return std::nullopt;
            q.positions.push_back(ReadInteger(rows.Text("NUMERO_POSIZIONE", r)));
            q.decimals.push_back(ReadInteger(rows.Text("NUMERO_GRUPPO", r)));
            // The key columns belong to the quantity row's layout even though the console shows
            // no keys; a device without them is incomplete.
            if (rows.Trimmed("TASTO_INCR", r) == "1") {
                // The texts are dropped; the calls are made for the error that a missing column
                // raises.
                rows.Text("TASTO_DECR", r);
                rows.Text("LABEL_INCR", r);
            }
        } else if (kind == "1") {
            const std::string name = rows.Trimmed("NOME_OGGETTO", r);
            const double value = ReadDecimal(rows.Text("VALORE_OGGETTO", r));
            // emplace leaves an existing entry alone, which makes the first row of a name win. The
            // value is converted before that, so an unreadable number in a repeated row still
            // raises its error.
            constants.emplace(name, value);
        }
    }
    // Names are resolved only after all rows are read, because a constant may stand below the
    // quantity that uses it. One max and one min are added per name, so index i means the same
    // quantity in every vector.
    for (std::size_t i = 0; i < q.names.size(); ++i) {
        q.maxs.push_back(ConstantValue(constants, maxNames[i]));
        q.mins.push_back(ConstantValue(constants, minNames[i]));
    }
    return q;
}

void ReadSerial(const AppCfg& document, ConsoleDevice::SerialRecord& serial) {
    const Rows rows(document);
    const unsigned r = rows.Find("8");
    if (r == rows.Count())
        return;
    // Set before the fields are read, so a row that fails on a later column still counts as found.
    // The order of the reads below decides which values survive: a bad byte size leaves port name
    // and baud rate set and the rest empty.
    serial.found = true;
    serial.portName = rows.Trimmed("NOME_OGGETTO", r);
    serial.baudRate = StrToInt(rows.Trimmed("NUMERO_POSIZIONE", r));
    serial.byteSize = StrToInt(rows.Trimmed("NUMERO_GRUPPO", r));
    serial.parity = StrToInt(rows.Trimmed("TASTO_DECR", r));
    serial.stopBits = StrToInt(rows.Trimmed("TASTO_INCR", r));
    serial.blockSize = StrToInt(rows.Trimmed("TIPO_OGGETTO", r));
}

void ReadThrottle(const AppCfg& document, ConsoleDevice::ThrottleRecord& throttle) {
    const Rows rows(document);
    const unsigned r = rows.Find("9");
    if (r == rows.Count())
        return;
    throttle.found = true;
    throttle.address = rows.Trimmed("NOME_MAX", r);
    throttle.minName = rows.Trimmed("LABEL_DECR", r);
    throttle.maxName = rows.Trimmed("LABEL_INCR", r);
    // Any number other than 0 turns this on, negative ones included.
    throttle.writeAfterOk = StrToInt(rows.Trimmed("NUMERO_POSIZIONE", r)) != 0;
}

// Turns whatever the work throws into a stored pointer, null when it ends normally. Raise can
// rethrow the same pointer many times, so each use of a failed part reports it again.
template <class Work> std::exception_ptr Caught(Work work) {
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void Raise(const std::exception_ptr& error) {
    if (error)
        std::rethrow_exception(error);
}

} // namespace

void ConsoleDevice::SerialRecord::ApplyTo(SerialSettings& settings) const {
    auto set = [](const std::optional<int>& value, int& into) {
        if (value)
            into = *value;
    };
    if (portName && settings.portName.empty())
        settings.portName = *portName;
    set(baudRate, settings.baudRate);
    set(byteSize, settings.byteSize);
    set(parity, settings.parity);
    set(stopBits, settings.stopBits);
    set(blockSize, settings.blockSize);
    // Stands before the test of found because the search for the row can itself fail, leaving
    // found false with an error kept. Raising here also skips the port check below.
    Raise(error);
    if (!found)
        return;
    // Checks the name now in the settings, whether it came from the row or was there before. The
    // match is exact: both "COM5" and "com2" become "COM1".
    const std::string& name = settings.portName;
    if (name != "COM1" && name != "COM2" && name != "COM3" && name != "COM4")
        settings.portName = "COM1";
}

void ConsoleDevice::ThrottleRecord::Check() const {
    Raise(error);
}

ConsoleDevice ConsoleDevice::Load(const std::string& path) {
    AppCfg document;
    ConsoleDevice device;
    device.loadError_ = Caught([&] { document.Load(path, kMaxDeviceFileSize); });
    // The document ends with this function, so the parts hold their own copies of its values and
    // never refer back to it.
    device.Read(document);
    return device;
}

ConsoleDevice::ConsoleDevice(const AppCfg& document) {
    Read(document);
}

void ConsoleDevice::Read(const AppCfg& document) {
    quantitiesError_ = Caught([&] { quantities_ = ReadQuantities(document); });
    serial_.error = Caught([&] { ReadSerial(document, serial_); });
    throttle_.error = Caught([&] { ReadThrottle(document, throttle_); });
}

void ConsoleDevice::CheckLoaded() const {
    Raise(loadError_);
}

// The pointer leads into this object and is good only while the device lives and is not assigned
// to.
const ConsoleDevice::Quantities* ConsoleDevice::FrameQuantities() const {
    Raise(quantitiesError_);
    return quantities_ ? &*quantities_ : nullptr;
}

std::optional<std::uint32_t> ConsoleDevice::EcuAddress(const std::string& text) {
    // Eight digits fill 32 bits exactly, so the value cannot overflow. "0012ABCD" passes; "12ABCD"
    // and "0012abcd" do not.
    if (text.size() != 8 || text.find_first_not_of("0123456789ABCDEF") != std::string::npos)
        return std::nullopt;
    return ReadHexText(text);
}

std::optional<std::string> ConsoleDevice::CodeAt(const std::string& name, std::size_t from) {
    // A start beyond the end of the name finds nothing, so substr is reached only with a valid
    // start. A '$' right at the start gives an empty text rather than none.
    const auto dollar = name.find('$', from);
    if (dollar == std::string::npos)
        return std::nullopt;
    return name.substr(from, dollar - from);
}

std::string ConsoleDevice::CodeOfFileName(const std::string& path) {
    std::string name = FileNamePart(path);
    // The cut comes before the search for '$', so a '.' ahead of the '$' leaves no code.
    // "Cons_ABCD1234$x.cfg" becomes "Cons_ABCD1234$x", and the text between '_' and '$' is the
    // 8-character "ABCD1234".
    name = name.substr(0, name.find('.'));
    const auto underscore = name.find('_');
    if (underscore == std::string::npos)
        return {};
    const auto code = CodeAt(name, underscore + 1);
    return code && code->size() == 8 ? *code : std::string();
}

} // namespace console
