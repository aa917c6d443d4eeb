#pragma once

#include "console/config/Appcfg.h"
#include "console/live/AddedMessages.h"

#include <string>
#include <string_view>
#include <vector>

// The console's message texts, in the two languages shipped in console/data; the files there
// are these documents saved by AppCfg.
enum class Language { English, Italiano };

// Who shows which message numbers; every number listed here needs a text in each language, and
// a number no user lists stays empty so that the numbering keeps its place.
struct MessageUser {
    std::string_view user;
    std::vector<int> numbers;
};

inline constexpr int kMessageRecords = AddedMessage::kDescribed;
inline const std::string kMessageDocumentName = "DOCMSGTABLE";

const std::vector<MessageText>& MessageTexts();
const std::vector<MessageUser>& MessageUsers();

std::string MessageFileName(Language language);
void FillMessageFile(AppCfg& doc, Language language);
