#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace console {

class AppCfg;
struct SerialSettings;

// ':' + two digits a byte + checksum in the 1024-byte receive buffer.
inline constexpr int kMaxPacketBytes = 511;
inline constexpr int kMaxQuantities = kMaxPacketBytes;

// The largest console device file that is read: a description of the largest packet, with two
// constants a quantity, takes about 1 MB; the reader's memory for a file of tiny fields is about
// five times its size.
inline constexpr std::size_t kMaxDeviceFileSize = std::size_t{8} << 20;

// A console device file as the console uses it, read once from its document: the quantities of
// the data frame, the serial settings row (code 8) and the throttle sensor row (code 9) of its
// first table.
//
// Each part keeps the error its reading met, and raises it only where the part is used, so a
// flaw in one row shows at the step that needs that row and nowhere else. A row that failed
// half-way keeps what was read before the failure, and whoever applies it takes that much.
class ConsoleDevice {
public:
    // The quantity and constant rows, collected as the packet is built from them: a quantity's
    // max and min are the values of the first constant rows its NOME_MAX and NOME_MIN name, 0
    // when there is none.
    struct Quantities {
        std::vector<std::uint8_t> types;
        std::vector<double> raws, mins, maxs;
        std::vector<std::string> names;
        std::vector<int> positions, decimals;
    };

    // The first row whose trimmed CODICE_OGGETTO is "8", every value trimmed.
    struct SerialRecord {
        bool found = false;
        std::optional<std::string> portName;
        std::optional<int> baudRate, byteSize, parity, stopBits, blockSize;
        std::exception_ptr error;

        // The port name when `serial` has none, then baud rate, byte size, parity, stop bits
        // and block size from the row; a port that is not COM1-COM4 then becomes COM1. Raises
        // the row's error after what was read before it. Without the row nothing changes.
        void ApplyTo(SerialSettings& serial) const;
    };

    // The first row whose trimmed CODICE_OGGETTO is "9", every value trimmed.
    struct ThrottleRecord {
        bool found = false;
        // NOME_MAX: the ECU address of the sensor's raw byte as written.
        std::optional<std::string> address;
        // LABEL_DECR and LABEL_INCR: the calibration variables of the sensor's end points.
        std::optional<std::string> minName, maxName;
        // NUMERO_POSIZIONE not 0: the calibration goes to the ECU after OK.
        std::optional<bool> writeAfterOk;
        std::exception_ptr error;

        // Raises the row's error, if any.
        void Check() const;
    };

    // The document's own load error is kept like the others (CheckLoaded); the parts come from
    // what the load left.
    static ConsoleDevice Load(const std::string& path);
    explicit ConsoleDevice(const AppCfg& document);

    // Raises the error the file's load met, if any.
    void CheckLoaded() const;
    // Raises the error of the quantity rows (missing column, conversion); null when the rows
    // describe no packet: an odd number of constants, or a frame beyond kMaxPacketBytes bytes or
    // kMaxQuantities quantities.
    const Quantities* FrameQuantities() const;
    const SerialRecord& Serial() const { return serial_; }
    const ThrottleRecord& Throttle() const { return throttle_; }
    // The throttle row's address as far as it was read, whatever else of the row failed; empty
    // without the row or without its NOME_MAX.
    std::string ThrottleAddressText() const { return throttle_.address.value_or(""); }

    // An ECU address as a device file writes it: exactly 8 hex digits '0'-'9', 'A'-'F'.
    static std::optional<std::uint32_t> EcuAddress(const std::string& text);

    // Where a device file name "<prefix><code>$<suffix>" keeps its code: the text from `from` up
    // to the first '$' at or after it; none without such a '$'.
    static std::optional<std::string> CodeAt(const std::string& name, std::size_t from);
    // The console code of a device file named "..._<code>$...": the name after the last
    // separator, up to its first '.', holds exactly 8 characters between its first '_' and the
    // '$' after it. Empty otherwise.
    static std::string CodeOfFileName(const std::string& path);

private:
    ConsoleDevice() = default;
    void Read(const AppCfg& document);

    std::exception_ptr loadError_;
    std::optional<Quantities> quantities_;
    std::exception_ptr quantitiesError_;
    SerialRecord serial_;
    ThrottleRecord throttle_;
};

} // namespace console
