#include "console/shell/LoadMessages.h"

#include "console/config/Appcfg.h"
#include "console/messages/AddedMessages.h"
#include "console/messages/MessageList.h"
#include "platform/files/Files.h"

namespace console {

using namespace platform;

bool LoadMessages(const std::string& file, MessageList& list) {
    list.Clear();
    if (!FileExists(file))
        return false;
    AppCfg doc;
    doc.Load(file);
    // Filled apart so that a failure half-way leaves the list empty, not half a language.
    MessageList texts;
    const unsigned n = doc.RecordCount("MSG");
    for (unsigned i = 0; i < n; ++i)
        texts.Add(doc.GetField("MSG", "MESS", i));
    list = std::move(texts);
    return true;
}

bool LoadConsoleMessages(const std::string& file, MessageList& list) {
    if (!LoadMessages(file, list))
        return false;
    AddMissingMessages(list);
    return true;
}

} // namespace console
