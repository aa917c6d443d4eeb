#pragma once

#include "console/config/Appcfg.h"
#include "console/messages/AddedMessages.h"

#include <string>
#include <string_view>
#include <vector>

namespace console {

// The console's message texts, in the two languages shipped in console/data; the files there
// are these documents saved by AppCfg. Every number in MESSAGE_NUMBERS has its text here.
enum class Language { English, Italiano };

inline constexpr int kMessageRecords = Msg::kFirstAdded;
inline const std::string kMessageDocumentName = "DOCMSGTABLE";

const std::vector<MessageText>& MessageTexts();

std::string MessageFileName(Language language);
void FillMessageFile(AppCfg& doc, Language language);

} // namespace console
