#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ecusim {

// The ECU's memory as the link sees it: a sparse byte map with named regions, some of them
// readable only after the password. Bytes nobody wrote read as 0xFF, like erased flash.
class EcuMemory {
public:
    struct Region {
        std::string name;
        std::uint32_t start = 0;
        std::uint32_t size = 0;
        bool passwordProtected = false;
        // Writes from the link leave these bytes as they are.
        bool readOnly = false;
    };

    void AddRegion(const std::string& name, std::uint32_t start, std::uint32_t size,
                   bool passwordProtected = false, bool readOnly = false);
    // The region of that name, or nullptr.
    const Region* FindRegion(const std::string& name) const;
    const std::vector<Region>& Regions() const { return regions_; }

    void Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    // A write from the link: bytes of read-only regions are skipped.
    void WriteFromLink(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> Read(std::uint32_t address, std::uint32_t count) const;
    // True when any of the bytes lies in a protected region.
    bool IsProtected(std::uint32_t address, std::uint32_t count) const;

private:
    std::map<std::uint32_t, std::uint8_t> bytes_;
    std::vector<Region> regions_;
};

} // namespace ecusim
