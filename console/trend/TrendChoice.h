#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace console {

// The quantities the Trend page plots, kept by name between runs in a small file of their own
// in the start folder, one name a line.
class TrendChoice {
public:
    static constexpr const char* kFileName = "Trend.lst";

    explicit TrendChoice(std::string startFolder);

    const std::string& Path() const { return path_; }
    // The names kept, or none when no choice was ever saved (or the file cannot be read).
    std::optional<std::vector<std::string>> Load() const;
    // Replaces the file safely; the system's error number when it refused, else 0.
    int Save(const std::vector<std::string>& names) const;

    // A plot of more lines than this is hard to read: without a choice of the user's, the
    // plot starts with this many of the shown quantities.
    static constexpr std::size_t kFirstShown = 4;

    // The chosen quantities of a packet, in packet order: those of `kept` that the packet has,
    // or, when nothing is kept or none of it is in this packet, the first kFirstShown of the
    // `shown` ones.
    static std::vector<int> Chosen(const std::vector<std::string>& names,
                                   const std::vector<bool>& shown,
                                   const std::optional<std::vector<std::string>>& kept);

private:
    std::string path_;
};

} // namespace console
