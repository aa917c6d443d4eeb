#pragma once

#include <string>

namespace console {

class MessageList;

// Fills the list from a message file: entry i is MESS of record i of table MSG, exactly as
// stored. False, with the list empty, when there is no such file. A file that cannot be read
// or parsed raises EAppCfg and leaves the list empty.
bool LoadMessages(const std::string& file, MessageList& list);

// The console's messages from a message file: LoadMessages, then every added message the file
// lacks in English. False, with the list empty, when there is no such file.
bool LoadConsoleMessages(const std::string& file, MessageList& list);

} // namespace console
