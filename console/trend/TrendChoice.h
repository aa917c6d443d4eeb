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
    // A device file has at most this many quantities; a name is at most a line this long.
    static constexpr std::size_t kMaxNames = 511;
    static constexpr std::size_t kMaxLineLength = 1024;

    // The names kept, or none when no choice was ever saved, the file cannot be read or it is
    // refused; then `refusal`, when given, says why: the file, the line and what is wrong.
    std::optional<std::vector<std::string>> Load(std::string* refusal = nullptr) const;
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
