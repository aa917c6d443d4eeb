/*
 * Holds the calibration blocks in memory and moves them between word access, map files and the
 * ECU. Word reads and writes, and the change log, work on the block chosen by current_, so
 * SetBlock has to come before access to another one. Loading a file and both transfers check their
 * preconditions first, then work through the data in order, so a failure midway leaves the earlier
 * part done. Switching the block or replacing its data in bulk empties the change log, since the
 * old values in it no longer apply.
 */
#include "console/calibration/Tabella.h"

#include "console/calibration/MapFileNumber.h"
#include "platform/files/SafeFileWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace console {

using namespace platform;

namespace {

constexpr std::size_t kCodeLength = 8;
constexpr char kFill = 0x01;
const std::string kSingleBlockTag = "ZIRIZI_1_";
// Both tags are nine characters, so the readers below take kSingleBlockTag's length for either; a
// tag of another length would break them.
const std::string kMultiBlockTag = "ZIRIZI_3_";
const std::string kToEcu = "Computer -> ECU";
const std::string kFromEcu = "ECU -> Computer";

// Closes the progress window on every way out of a transfer.
class ProgressScope {
public:
    ProgressScope(TransferObserver& progress, const std::string& caption, unsigned maximum)
        : progress_(progress) {
        progress_.Open(caption, maximum);
    }
    ~ProgressScope() { progress_.Close(); }
    // A copy would close the same window a second time.
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    TransferObserver& progress_;
};

std::string BlockCaption(const std::string& direction, unsigned block, unsigned count) {
    return direction + " : Block " + std::to_string(block + 1) + " / " + std::to_string(count);
}

bool IsMapTag(const std::string& tag) {
    return tag == kSingleBlockTag || tag == kMultiBlockTag;
}

bool ValidWidth(unsigned width) {
    return width == 1 || width == 2 || width == 4;
}

// The four bytes of a 32-bit count, most significant first, as map file numbers.
std::string CountText(std::uint32_t value) {
    std::string text;
    // 300 becomes the bytes 0, 0, 1 and 44, sixteen characters in the file.
    for (int shift = 24; shift >= 0; shift -= 8)
        text += MapFileNumberText((value >> shift) & 0xFF);
    return text;
}

// A map file's bytes, read in order; reads past the end fail.
class MapReader {
public:
    explicit MapReader(const std::string& bytes) : bytes_(bytes) {}

    bool Take(std::size_t count, std::string& out) {
        // at_ never passes the end, so the subtraction cannot wrap, even for a huge memo length
        // read from the file. A failed take leaves at_ where it was.
        if (bytes_.size() - at_ < count)
            return false;
        out.assign(bytes_, at_, count);
        at_ += count;
        return true;
    }
    // The flag is set on failure and not cleared on success, so one flag can gather errors over
    // many numbers. At the end of the data the text stays empty and the number reads as 0.
    std::uint8_t Number(bool& malformed) {
        std::string text;
        if (!Take(4, text))
            malformed = true;
        return ReadMapFileNumber(text, malformed);
    }
    std::uint32_t Count(bool& malformed) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Number(malformed);
        return value;
    }
    bool Separator() {
        std::string byte;
        return Take(1, byte) && byte[0] == kFill;
    }
    std::string Rest() {
        std::string rest = bytes_.substr(at_);
        at_ = bytes_.size();
        return rest;
    }

private:
    const std::string& bytes_;
    std::size_t at_ = 0;
};

// The code bytes with their 0x01 fill turned back into the end of the text.
std::string CodeOf(const std::string& field) {
    std::string code = field;
    std::replace(code.begin(), code.end(), kFill, '\0');
    return code.substr(0, code.find('\0'));
}

} // namespace

Tabella::Tabella(unsigned blockSize, const KArray<unsigned>& addresses, unsigned count,
                 const std::string& code)
    : blockSize_(blockSize) {
    if (count != addresses.Count())
        throw ETabella("num blocks");
    images_.assign(count, std::vector<std::uint8_t>(blockSize));
    for (unsigned i = 0; i < count; ++i)
        addresses_.push_back(addresses[i]);
    memos_.assign(count, std::string());
    // Gives each memo the text "0" and empties currentMemo_, which is why the current memo is
    // taken from memos_ afterwards.
    ResetAll();
    if (count == 0)
        return;
    current_ = 0;
    currentMemo_ = memos_[0];
    code_ = code.substr(0, kCodeLength);
}

void Tabella::ClearBlock() {
    if (!images_.empty()) {
        std::fill(images_[current_].begin(), images_[current_].end(), 0);
        memos_[current_].clear();
    }
    currentMemo_.clear();
    readError_ = false;
    changes_.clear();
}

void Tabella::ResetAll() {
    for (auto& image : images_)
        std::fill(image.begin(), image.end(), 0);
    std::fill(memos_.begin(), memos_.end(), "0");
    currentMemo_.clear();
    readError_ = false;
    changes_.clear();
}

bool Tabella::Equals(const Tabella& other) const {
    return blockSize_ == other.blockSize_ && images_ == other.images_ &&
           addresses_ == other.addresses_;
}

void Tabella::SetBlock(unsigned index) {
    if (index >= images_.size())
        throw ETabella("Block number NOT valid");
    current_ = index;
    readError_ = false;
    currentMemo_ = memos_[index];
    // A Change holds a position but no block number, so old entries would be misread against the
    // new block.
    changes_.clear();
}

std::uint32_t Tabella::GetBaseAddress() const {
    return addresses_.empty() ? 0 : addresses_[current_];
}

// The sum is taken in 64 bits so that it cannot wrap. In a 16-byte block, a 4-byte word fits at 12
// but not at 13.
void Tabella::CheckPosition(unsigned width, int position) const {
    // A set without blocks has no current image to read.
    if (position < 0 || images_.empty() ||
        static_cast<std::uint64_t>(position) + width > blockSize_)
        throw ETabella("Out of range");
}

std::uint32_t Tabella::ReadWord(unsigned width, int position) const {
    CheckPosition(width, position);
    if (!ValidWidth(width))
        throw ETabella("Bad dimension");
    const auto& image = images_[current_];
    std::uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value = value << 8 | image[static_cast<std::size_t>(position) + i];
    return value;
}

// The cast to the width's own signed type extends the sign: bytes FF FE are read as 65534 and
// become -2.
std::int32_t Tabella::ReadSignedWord(unsigned width, int position) const {
    switch (width) {
    case 1:
        return static_cast<std::int8_t>(ReadWord(1, position));
    case 2:
        return static_cast<std::int16_t>(ReadWord(2, position));
    case 4:
        return static_cast<std::int32_t>(ReadWord(4, position));
    default:
        throw ETabella("Bad dimension");
    }
}

void Tabella::WriteWord(unsigned width, int position, std::uint32_t value, bool log) {
    // Reading first also checks width and position, so a bad call throws before the image or the
    // log changes.
    const std::uint32_t stored = ReadWord(width, position);
    // Width 4 is handled apart because shifting a 32-bit value by 32 is undefined; width 2 gives
    // the mask 0xFFFF.
    const std::uint32_t kept = width == 4 ? value : value & ((std::uint32_t{1} << 8 * width) - 1);
    if (log && value != stored)
        changes_.push_back({static_cast<std::uint8_t>(width), position, stored});
    auto& image = images_[current_];
    for (unsigned i = 0; i < width; ++i)
        image[static_cast<std::size_t>(position) + i] =
            static_cast<std::uint8_t>(kept >> 8 * (width - 1 - i));
}

void Tabella::WriteSignedWord(unsigned width, int position, std::int32_t value, bool log) {
    if (!ValidWidth(width))
        throw ETabella("Bad dimension");
    WriteWord(width, position, static_cast<std::uint32_t>(value), log);
}

bool Tabella::SaveMap(const std::string& fileName) {
    if (code_.size() > kCodeLength)
        return false;
    std::string code = code_;
    code.resize(kCodeLength, kFill);
    std::string bytes;
    // A single-block file ends with the memo and needs no length for it. The other form, also used
    // for a set without blocks, writes a block count and gives each memo a length, because several
    // follow one another.
    if (images_.size() == 1) {
        bytes = kSingleBlockTag + code;
        for (const auto byte : images_[current_])
            bytes += MapFileNumberText(byte);
        bytes += kFill;
        bytes += currentMemo_;
    } else {
        bytes = kMultiBlockTag + code + CountText(static_cast<std::uint32_t>(images_.size()));
        for (const auto& image : images_) {
            for (const auto byte : image)
                bytes += MapFileNumberText(byte);
            bytes += kFill;
        }
        for (const auto& memo : memos_) {
            bytes += CountText(static_cast<std::uint32_t>(memo.size()));
            bytes += kFill;
            bytes += memo;
            bytes += kFill;
        }
    }
    SafeFileWriter file(fileName);
    if (!file.IsOpen() || !file.Write(bytes) || !file.Commit())
        return false;
    // Reached only after a successful commit, so a failed save keeps the change log.
    changes_.clear();
    return true;
}

bool Tabella::LoadMap(const std::string& fileName) {
    readError_ = false;
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return false;
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return false;
    // A malformed number does not stop the reading: it is stored as 0, and the load returns false
    // at the end with ReadError true.
    return LoadMapBytes(bytes) && !readError_;
}

std::optional<std::string> Tabella::MapFileCode(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    std::string line;
    std::getline(file, line);
    line = line.substr(0, line.find('\r'));
    if (!IsMapTag(line.substr(0, kSingleBlockTag.size())))
        return std::nullopt;
    std::string code = line.size() > kSingleBlockTag.size()
                           ? line.substr(kSingleBlockTag.size(), kCodeLength)
                           : std::string();
    // If the field is nothing but fill, the search returns npos, npos + 1 is 0, and the whole code
    // is erased.
    code.erase(code.find_last_not_of(kFill) + 1);
    return code;
}

bool Tabella::LoadMapBytes(const std::string& bytes) {
    MapReader in(bytes);
    std::string tag;
    std::string code;
    if (!in.Take(kSingleBlockTag.size(), tag) || !in.Take(kCodeLength, code))
        return false;
    if (!IsMapTag(tag))
        return false;
    // Tag and code are compared before the set is touched, so a file for another code leaves
    // blocks and memos as they were.
    if (CodeOf(code) != code_)
        return false;
    // A set without blocks has no block to read into.
    if (images_.empty())
        return false;
    changes_.clear();
    // A single-block file goes into the current block even when the set has several; the other
    // blocks stay.
    if (tag == kSingleBlockTag) {
        for (auto& byte : images_[current_])
            byte = in.Number(readError_);
        currentMemo_.clear();
        if (!in.Separator())
            return false;
        currentMemo_ = in.Rest();
        memos_[current_] = currentMemo_;
        return true;
    }
    if (in.Count(readError_) != images_.size())
        return false;
    for (auto& image : images_) {
        for (auto& byte : image)
            byte = in.Number(readError_);
        if (!in.Separator())
            return false;
    }
    currentMemo_.clear();
    for (auto& memo : memos_) {
        const std::uint32_t length = in.Count(readError_);
        if (!in.Separator())
            return false;
        memo.clear();
        if (!in.Take(length, memo) || !in.Separator())
            return false;
    }
    currentMemo_ = memos_[current_];
    return true;
}

bool Tabella::WriteToEcu(const SerialSettings& settings, TransferObserver& progress,
                         const YesNoQuestion& askYesNo, const PasswordPrompt& askPassword) {
    // A chunk of 0 bytes would never advance.
    if (settings.blockSize <= 0)
        return false;
    const auto chunk = static_cast<unsigned>(settings.blockSize);
    ComPort port(settings);
    std::string code;
    // The tests stop at the first failure, so no block is sent unless the link answers and the ECU
    // reports this set's code.
    if (port.Status() != 0 || !port.Ping() || !port.ReadCalibrationCode(code) || code != code_)
        return false;
    {
        // The inner braces end this object's life before the password question, so the progress
        // window is closed by then.
        ProgressScope window(progress, kToEcu, blockSize_);
        for (unsigned b = 0; b < images_.size(); ++b) {
            progress.SetCaption(BlockCaption(kToEcu, b, BlockCount()));
            for (unsigned p = 0; p < blockSize_; p += chunk) {
                progress.SetPosition(p);
                // The last chunk may be shorter: 1000 bytes in chunks of 256 end with 232 at
                // position 768. The position restarts at 0 for each block, matching the window's
                // maximum of blockSize_.
                const unsigned n = std::min(chunk, blockSize_ - p);
                if (!port.WriteBlock(addresses_[b] + p, static_cast<int>(n), &images_[b][p]))
                    return false;
            }
        }
    }
    // An empty askYesNo, or the answer No, skips the password and leaves the result to the port
    // status.
    if (askYesNo && askYesNo("Password ?", "Password...")) {
        const auto password = askPassword ? askPassword() : std::nullopt;
        // A password asked for and not given is not a finished write.
        if (!password || !port.WritePassword(*password))
            return false;
    }
    return port.Status() == 0;
}

bool Tabella::ReadFromEcu(const SerialSettings& settings, TransferObserver& progress,
                          const PasswordPrompt& askPassword) {
    if (settings.blockSize <= 0)
        return false;
    const auto chunk = static_cast<unsigned>(settings.blockSize);
    ComPort port(settings);
    if (port.Status() != 0 || !port.Ping())
        return false;
    // Cleared before the first chunk, as blocks already read stay replaced if a later read fails.
    // No code is compared here, unlike in WriteToEcu.
    changes_.clear();
    ProgressScope window(progress, kFromEcu, blockSize_);
    std::vector<std::uint8_t> buffer(chunk);
    for (unsigned b = 0; b < images_.size(); ++b) {
        progress.SetCaption(BlockCaption(kFromEcu, b, BlockCount()));
        for (unsigned p = 0; p < blockSize_; p += chunk) {
            progress.SetPosition(p);
            const unsigned n = std::min(chunk, blockSize_ - p);
            // Read into a buffer first, so a failed chunk leaves its part of the image untouched.
            if (!port.ReadBlock(addresses_[b] + p, static_cast<int>(n), buffer.data(), askPassword))
                return false;
            std::copy_n(buffer.begin(), n, images_[b].begin() + p);
        }
    }
    return port.Status() == 0;
}

} // namespace console
