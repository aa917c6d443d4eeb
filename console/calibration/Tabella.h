#pragma once

#include "console/calibration/TransferObserver.h"
#include "console/config/KArray.h"
#include "console/link/ComPort.h"
#include "console/link/SerialSettings.h"
#include "platform/Exception.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console {

// Every error of the calibration set.
class ETabella : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// A Yes/No question with its text and title; true for Yes.
using YesNoQuestion = std::function<bool(const std::string& text, const std::string& title)>;

// The PC's copy of the ECU's calibration memory: equal-sized blocks with their ECU start
// addresses and memos, one of them current, with big-endian word access to the current one.
class Tabella {
public:
    struct Change {
        std::uint8_t width;
        int position;
        std::uint32_t previous;
    };

    // ETabella "num blocks" when the address list does not hold `count` entries.
    Tabella(unsigned blockSize, const KArray<unsigned>& addresses, unsigned count,
            const std::string& code);

    void ClearBlock();
    void ResetAll();
    // Same size and count, and every block with the same bytes and address.
    bool Equals(const Tabella& other) const;
    void SetBlock(unsigned index);
    unsigned GetBlock() const { return current_; }
    std::uint32_t GetBaseAddress() const;

    std::uint32_t ReadWord(unsigned width, int position) const;
    std::int32_t ReadSignedWord(unsigned width, int position) const;
    void WriteWord(unsigned width, int position, std::uint32_t value, bool log);
    void WriteSignedWord(unsigned width, int position, std::int32_t value, bool log);

    bool SaveMap(const std::string& fileName);
    bool LoadMap(const std::string& fileName);
    // The calibration code a map file's first line carries after its tag, without the fill
    // that pads a short code; none when the line does not start with a map file's tag.
    static std::optional<std::string> MapFileCode(const std::string& fileName);

    // The whole set into the ECU, chunk by chunk of settings.blockSize bytes; refuses an ECU
    // that reports another calibration code. Then asks whether to set a new password.
    bool WriteToEcu(const SerialSettings& settings, TransferObserver& progress,
                    const YesNoQuestion& askYesNo, const PasswordPrompt& askPassword);
    // The whole set from the ECU; a locked ECU is unlocked through askPassword.
    bool ReadFromEcu(const SerialSettings& settings, TransferObserver& progress,
                     const PasswordPrompt& askPassword);

    unsigned BlockSize() const { return blockSize_; }
    unsigned BlockCount() const { return static_cast<unsigned>(images_.size()); }
    const std::vector<std::uint8_t>& BlockImage(unsigned block) const { return images_.at(block); }
    std::uint32_t BlockAddress(unsigned block) const { return addresses_.at(block); }
    const std::string& BlockMemo(unsigned block) const { return memos_.at(block); }
    const std::string& CurrentMemo() const { return currentMemo_; }
    void SetCurrentMemo(const std::string& memo) { currentMemo_ = memo; }
    const std::string& Code() const { return code_; }
    const std::vector<Change>& ChangeLog() const { return changes_; }
    bool ReadError() const { return readError_; }

private:
    // Raises "Out of range" unless the word lies wholly inside the current block.
    void CheckPosition(unsigned width, int position) const;
    bool LoadMapBytes(const std::string& bytes);

    unsigned blockSize_;
    std::vector<std::vector<std::uint8_t>> images_;
    std::vector<std::uint32_t> addresses_;
    std::vector<std::string> memos_;
    unsigned current_ = 0;
    std::string currentMemo_;
    std::string code_;
    std::vector<Change> changes_;
    bool readError_ = false;
};

} // namespace console
