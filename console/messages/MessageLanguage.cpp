/*
 * Tells a message file's language from the start of its name or, failing that, by counting which
 * shipped wording its added messages match.
 */
#include "console/messages/MessageLanguage.h"

#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"

#include <algorithm>
#include <cctype>

namespace console {

std::string MessageLanguage(const MessageList& list, const std::string& file) {
    // The name first: the added messages of a file made before them read as English.
    std::string name = file.substr(file.find_last_of('/') + 1);
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.starts_with("italiano"))
        return "it";
    if (name.starts_with("english"))
        return "en";
    int italiano = 0, english = 0;
    for (const MessageText& text : AddedMessageTexts()) {
        // Texts alike in both languages, such as "Trend", tell nothing; the count check keeps
        // list[] from raising on a short file.
        if (text.number >= list.Count() || text.english == text.italiano)
            continue;
        const std::string& held = list[text.number];
        italiano += held == text.italiano;
        english += held == text.english;
    }
    // A tie, 0 to 0 included, leaves the language open.
    if (italiano == english)
        return {};
    return italiano > english ? "it" : "en";
}

} // namespace console
