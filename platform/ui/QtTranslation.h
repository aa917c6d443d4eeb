#pragma once

#include <string>

namespace platform {

// Makes Qt's own texts (file dialogs, standard buttons, context menus) speak `language`, an ISO
// 639-1 code, from Qt's installed translations; empty or "en" is Qt's own English. Replaces the
// language set before. False when Qt has no translation for it: its English stays then.
bool UseQtLanguage(const std::string& language);

} // namespace platform
