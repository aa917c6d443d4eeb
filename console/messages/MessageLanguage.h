#pragma once

#include <string>

namespace console {

class MessageList;

// The language of a loaded message file, as an ISO 639-1 code ("it", "en"), so that the window
// toolkit's own texts (file dialogs, standard buttons) speak it too; empty when it cannot be
// told. The shipped names tell it (Italiano.dvl, English.dvl, in any case); another file is
// told by its added messages.
std::string MessageLanguage(const MessageList& list, const std::string& file);

} // namespace console
