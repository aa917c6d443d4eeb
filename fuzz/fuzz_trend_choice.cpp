// The Trend page's Trend.lst: any file loads as names that are whole lines (never empty, never
// with a line end in them), saving them and loading again gives the same names, and the
// quantities chosen by them are indices of the packet, in packet order, each once.
#include "FuzzFiles.h"
#include "console/trend/TrendChoice.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace console;

namespace {

// The Trend page's check of one choice against a packet of these names and shown flags.
void CheckChosen(const std::vector<std::string>& names, const std::vector<bool>& shown,
                 const std::optional<std::vector<std::string>>& kept) {
    const std::vector<int> chosen = TrendChoice::Chosen(names, shown, kept);
    for (std::size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i] < 0 || static_cast<std::size_t>(chosen[i]) >= names.size() ||
            (i > 0 && chosen[i] <= chosen[i - 1]))
            std::abort();
    const bool anyKept = kept && std::any_of(names.begin(), names.end(), [&](const auto& name) {
                             return std::find(kept->begin(), kept->end(), name) != kept->end();
                         });
    for (int index : chosen) {
        const std::string& name = names[static_cast<std::size_t>(index)];
        const bool isKept = kept && std::find(kept->begin(), kept->end(), name) != kept->end();
        if (anyKept ? !isKept : !shown[static_cast<std::size_t>(index)])
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::WriteFile(TrendChoice::kFileName, data, size);
    const TrendChoice choice(fuzz::Folder());
    std::string refusal;
    const std::optional<std::vector<std::string>> kept = choice.Load(&refusal);
    if (!kept) {
        // The file is there: only a refusal, which names it, keeps it from a choice.
        if (refusal.find(choice.Path()) == std::string::npos)
            std::abort();
        return 0;
    }
    for (const std::string& name : *kept)
        if (name.empty() || name.find('\n') != std::string::npos)
            std::abort();

    // A packet that has every other kept name, between names of its own, half of them shown.
    std::vector<std::string> names;
    std::vector<bool> shown;
    for (std::size_t i = 0; i < kept->size() && names.size() < 64; i += 2) {
        names.push_back("own " + std::to_string(i));
        names.push_back((*kept)[i]);
    }
    names.push_back("last");
    for (std::size_t i = 0; i < names.size(); ++i)
        shown.push_back(i % 3 == 0);
    CheckChosen(names, shown, kept);
    CheckChosen(names, shown, std::nullopt);

    // The file cannot hold a name that ends in a carriage return: it reads as a Windows line
    // end. Every other name comes back as it was saved.
    std::vector<std::string> holdable;
    for (const std::string& name : *kept)
        if (name.back() != '\r')
            holdable.push_back(name);
    if (choice.Save(holdable) != 0)
        std::abort();
    if (choice.Load() != holdable)
        std::abort();
    return 0;
}
