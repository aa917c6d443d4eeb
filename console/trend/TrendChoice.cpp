#include "console/trend/TrendChoice.h"

#include "platform/files/SafeFileWriter.h"

#include <algorithm>
#include <fstream>

namespace console {

using namespace platform;

TrendChoice::TrendChoice(std::string startFolder)
    : path_(std::move(startFolder) + "/" + kFileName) {}

std::optional<std::vector<std::string>> TrendChoice::Load() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names.push_back(line);
    }
    return names;
}

int TrendChoice::Save(const std::vector<std::string>& names) const {
    // A setting: the user's alone.
    SafeFileWriter writer(path_, 0600);
    for (const std::string& name : names)
        if (!writer.Write(name + "\n"))
            break;
    if (!writer.IsOpen() || !writer.Commit())
        return writer.Error() != 0 ? writer.Error() : 1;
    return 0;
}

std::vector<int> TrendChoice::Chosen(const std::vector<std::string>& names,
                                     const std::vector<bool>& shown,
                                     const std::optional<std::vector<std::string>>& kept) {
    std::vector<int> chosen;
    if (kept)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (std::find(kept->begin(), kept->end(), names[i]) != kept->end())
                chosen.push_back(static_cast<int>(i));
    if (!chosen.empty() || (kept && kept->empty()))
        return chosen;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i < shown.size() && shown[i])
            chosen.push_back(static_cast<int>(i));
    return chosen;
}

} // namespace console
