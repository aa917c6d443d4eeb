/*
 * Holds the ECU's bytes in a sparse map, with a separate list of regions that only mark address
 * ranges. Write stores anywhere, while WriteFromLink checks the list byte by byte. Read does not
 * look at protection, so a caller that must respect the password asks IsProtected first.
 */
#include "tools/ecusim/EcuMemory.h"

namespace ecusim {

void EcuMemory::AddRegion(const std::string& name, std::uint32_t start, std::uint32_t size,
                          bool passwordProtected, bool readOnly) {
    regions_.push_back({name, start, size, passwordProtected, readOnly});
}

const EcuMemory::Region* EcuMemory::FindRegion(const std::string& name) const {
    for (const auto& region : regions_)
        if (region.name == name)
            return &region;
    return nullptr;
}

void EcuMemory::Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes_[static_cast<std::uint32_t>(address + i)] = bytes[i];
}

void EcuMemory::WriteFromLink(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto at = static_cast<std::uint32_t>(address + i);
        bool readOnly = false;
        // Subtracting the start avoids forming start + size, which could wrap in 32 bits. A write
        // that straddles a region's edge still changes the bytes outside it.
        for (const auto& region : regions_)
            if (region.readOnly && at >= region.start && at - region.start < region.size)
                readOnly = true;
        if (!readOnly)
            bytes_[at] = bytes[i];
    }
}

std::vector<std::uint8_t> EcuMemory::Read(std::uint32_t address, std::uint32_t count) const {
    std::vector<std::uint8_t> result(count, 0xFF);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto found = bytes_.find(address + i);
        if (found != bytes_.end())
            result[i] = found->second;
    }
    return result;
}

bool EcuMemory::IsProtected(std::uint32_t address, std::uint32_t count) const {
    // 64-bit ends keep a range that reaches the top of memory from wrapping: 0xFFFFFF00 + 0x100 is
    // 0x100000000, not 0.
    const std::uint64_t first = address;
    const std::uint64_t end = first + count;
    for (const auto& region : regions_) {
        if (!region.passwordProtected)
            continue;
        const std::uint64_t regionEnd = static_cast<std::uint64_t>(region.start) + region.size;
        if (first < regionEnd && region.start < end)
            return true;
    }
    return false;
}

} // namespace ecusim
