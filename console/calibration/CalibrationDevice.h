#pragma once

#include "console/calibration/Element.h"
#include "console/config/Appcfg.h"
#include "console/config/KArray.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace console {

// What a calibration descriptor (GEN_*.DGN) says about the ECU's calibration memory: block
// size, block count and addresses, and the tables, maps and variables of a block.
class CalibrationDevice {
public:
    using RuleHook = std::function<void(const std::string& line)>;

    // The calibration memory lies in the ECU's flash, 128 KiB on the largest processor: no
    // block is larger, nor all blocks together.
    static constexpr unsigned kMaxCalibrationBytes = 128 * 1024;
    // The largest descriptor that is read: thousands of items, far more than a block of real
    // tables and maps holds.
    static constexpr std::size_t kMaxFileSize = std::size_t{8} << 20;

    // Reads the descriptor. False when its items need more bytes than a block holds (the
    // elements stay; once they pass kMaxCalibrationBytes no more are built), or when the block
    // size is negative or beyond kMaxCalibrationBytes (block size 0, one block). A block count
    // beyond what the calibration memory holds raises "numblocks" as a count of none does. Raises
    // EZirIzi for a file of another kind, and passes on the document's, the containers', the
    // conversions' and the elements' errors; what was built so far stays. "NO_DEVICE" gives an
    // empty calibration and keeps the block addresses and count.
    bool LoadDevice(const std::string& fileName);

    const AppCfg* Document() const { return document_.get(); }
    unsigned BlockSize() const { return blockSize_; }
    unsigned BlockCount() const { return blockCount_; }
    const KArray<unsigned>& BlockAddresses() const { return addresses_; }
    const ElementArray& Elements() const { return elements_; }
    ElementArray& Elements() { return elements_; }
    unsigned ElementCount() const { return static_cast<unsigned>(elements_.size()); }
    // The multi-map warning is shown for more than one block.
    bool MultiMapWarning() const { return multiMapWarning_; }
    const std::string& Processor() const { return processor_; }

    // Receives every rule line of the descriptor that is not empty and not a "%" comment.
    void SetRuleHook(RuleHook hook) { ruleHook_ = std::move(hook); }

private:
    std::unique_ptr<AppCfg> document_;
    unsigned blockSize_ = 0;
    unsigned blockCount_ = 0;
    KArray<unsigned> addresses_;
    ElementArray elements_;
    bool multiMapWarning_ = false;
    std::string processor_;
    RuleHook ruleHook_;
};

} // namespace console
