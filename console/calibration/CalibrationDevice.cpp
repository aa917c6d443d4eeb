#include "console/calibration/CalibrationDevice.h"

#include "console/calibration/DeviceFileNames.h"
#include "console/calibration/Map.h"
#include "console/calibration/Table.h"
#include "console/calibration/Variable.h"
#include "platform/Convert.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <sstream>

namespace console {

using namespace platform;

namespace {

const std::string kNoDevice = "NO_DEVICE";
const std::string kDev = "DEV";

// A descriptor's names lose blanks, tabs and line ends only.
bool NameBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The C library's conversion in the "C" locale: a text that is no number reads as 0.
double Real(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c);
}

unsigned WordSize(const std::string& code) {
    if (code == "1")
        return 2;
    if (code == "2")
        return 4;
    return 1;
}

// A point count for a breakpoint axis; a negative one is as short as none.
unsigned Points(int count) {
    return count < 0 ? 0u : static_cast<unsigned>(count);
}

class Records {
public:
    explicit Records(const AppCfg& doc) : doc_(doc) {}
    std::string Text(const char* field, unsigned r) const { return doc_.GetField(kDev, field, r); }
    std::string Name(const char* field, unsigned r) const {
        return std::string(TrimWhere(Text(field, r), NameBlank));
    }
    int Integer(const char* field, unsigned r) const { return StrToInt(Text(field, r)); }
    double Range(const char* field, unsigned r) const { return Real(Text(field, r)); }
    std::string Type(unsigned r) const { return Text("TIPO_OGGETTO", r); }

private:
    const AppCfg& doc_;
};

} // namespace

bool CalibrationDevice::LoadDevice(const std::string& fileName) {
    if (fileName == kNoDevice) {
        blockSize_ = 0;
        elements_.clear();
        return true;
    }
    document_.reset();
    document_ = std::make_unique<AppCfg>();
    AppCfg& doc = *document_;
    doc.Load(fileName, kMaxFileSize);

    if (doc.DocumentName() != "ZIRIZI_DEVICE_DESCRIPTOR")
        throw EZirIzi("No Device File");
    if (doc.GetKey("COMPANY") != "OSTREL PRAX")
        throw EZirIzi("No OPRX File");
    if (doc.GetKey("APPLICATION") != "ZIRIZI")
        throw EZirIzi("No ZirIzi File");
    const std::string version = doc.GetKey("VERSION");
    if (version != "2.0" && version != "3.0")
        throw EZirIzi("Bad Version");
    if (!doc.TableExists(kDev))
        throw EZirIzi("DEV Not Found");
    const bool multiBlock = version == "3.0";

    const Records rec(doc);
    const unsigned count = doc.RecordCount(kDev);
    blockSize_ = 0;
    blockCount_ = 1;
    addresses_ = KArray<unsigned>();
    addresses_.Push(0);

    multiMapWarning_ = false;
    elements_.clear();
    for (unsigned r = 0; r < count; ++r) {
        if (rec.Type(r) != "0")
            continue;
        // A size beyond the ECU's calibration memory cannot be a block's: no item fits it.
        const int size = rec.Integer("SIZE", r);
        if (size < 0 || static_cast<unsigned>(size) > kMaxCalibrationBytes)
            return false;
        blockSize_ = static_cast<unsigned>(size);
        addresses_[0] = static_cast<unsigned>(rec.Integer("DIM_X", r));
        if (multiBlock) {
            // Every block is a copy of the calibration memory's layout, so all of them together
            // must fit it too; a negative count is as bad as none.
            const int blocks = rec.Integer("DIM_Y", r);
            const unsigned most = kMaxCalibrationBytes / std::max(blockSize_, 1u);
            blockCount_ = blocks < 0 || static_cast<unsigned>(blocks) > most
                              ? 0u
                              : static_cast<unsigned>(blocks);
        }
        break;
    }
    if (blockCount_ == 0)
        throw EZirIzi("numblocks");
    multiMapWarning_ = blockCount_ > 1;
    while (addresses_.Count() < blockCount_)
        addresses_.Push(0);

    if (multiBlock)
        for (unsigned r = 0; r < count; ++r)
            if (rec.Type(r) == "6")
                addresses_[static_cast<unsigned>(rec.Integer("DIM_Y", r))] =
                    static_cast<unsigned>(rec.Integer("DIM_X", r));

    processor_.clear();
    for (unsigned r = 0; r < count; ++r)
        if (rec.Type(r) == "15") {
            processor_ = rec.Name("NOME_OGGETTO", r);
            break;
        }

    unsigned items = 0;
    for (unsigned r = 0; r < count; ++r) {
        const std::string type = rec.Type(r);
        if (type == "10" || type == "11" || type == "12")
            ++items;
    }
    elements_.resize(items);

    // Wide enough that no count of points wraps round to a size that fits.
    std::uint64_t offset = 0;
    // Items that overflow the block are still built, but one that would take the running size
    // beyond the whole calibration memory cannot fit any block: the load ends there, before its
    // breakpoints are allocated, as everything after it could only take more room.
    auto fits = [&](std::uint64_t bytes) { return offset + bytes <= kMaxCalibrationBytes; };
    unsigned next = 0;
    for (unsigned r = 0; r < count; ++r) {
        const std::string type = rec.Type(r);
        if (type != "10" && type != "11" && type != "12")
            continue;
        const unsigned w = WordSize(rec.Text("SIZE", r));
        const auto group = static_cast<std::uint32_t>(rec.Integer("GRUPPO", r));
        if (type == "10") {
            const unsigned n = Points(rec.Integer("DIM_X", r));
            if (!fits(std::uint64_t{n} * w))
                return false;
            elements_[next++] = std::make_unique<Table>(
                group, static_cast<unsigned>(offset), rec.Name("NOME_OGGETTO", r), n, w,
                rec.Name("NOME_X", r), rec.Range("MIN_X", r), rec.Range("MAX_X", r),
                rec.Name("NOME_Y", r), rec.Range("MIN_Y", r), rec.Range("MAX_Y", r),
                rec.Text("MEMO", r));
            offset += std::uint64_t{n} * w;
        } else if (type == "11") {
            const unsigned nx = Points(rec.Integer("DIM_X", r));
            const unsigned ny = Points(rec.Integer("DIM_Y", r));
            if (!fits(std::uint64_t{nx} * ny * w))
                return false;
            auto map = std::make_unique<Map>(
                group, static_cast<unsigned>(offset), rec.Name("NOME_OGGETTO", r), nx, ny, w,
                rec.Name("NOME_X", r), rec.Range("MIN_X", r), rec.Range("MAX_X", r),
                rec.Name("NOME_Y", r), rec.Range("MIN_Y", r), rec.Range("MAX_Y", r),
                rec.Name("NOME_Z", r), rec.Range("MIN_Z", r), rec.Range("MAX_Z", r),
                rec.Text("MEMO", r));
            offset += std::uint64_t{nx} * ny * map->WordSize();
            elements_[next++] = std::move(map);
        } else {
            if (!fits(w))
                return false;
            elements_[next++] = std::make_unique<Variable>(
                group, static_cast<unsigned>(offset), rec.Name("NOME_OGGETTO", r), w,
                rec.Name("NOME_X", r), rec.Range("MIN_X", r), rec.Range("MAX_X", r),
                rec.Text("MEMO", r));
            offset += w;
        }
    }
    if (offset > blockSize_)
        return false;

    for (unsigned r = 0; r < count; ++r) {
        if (rec.Type(r) != "3")
            continue;
        std::istringstream lines(rec.Text("MEMO", r));
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line[0] != '%' && ruleHook_)
                ruleHook_(line);
        }
        break;
    }
    return true;
}

} // namespace console
