// Message files: LoadMessages raises only the document's, the container's and the conversion
// errors, and then leaves the list empty; a file that loads gives one entry per MSG record.
#include "FuzzFiles.h"
#include "console/config/Appcfg.h"
#include "console/messages/MessageList.h"
#include "console/shell/LoadMessages.h"
#include "platform/Convert.h"

#include <cstdlib>

using namespace console;
using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MessageList list;
    list.Add("previous language");
    const std::string path = fuzz::WriteFile("in.dvl", data, size);
    try {
        if (!LoadMessages(path, list))
            std::abort(); // the file is there
    } catch (const EAppCfg&) {
        if (list.Count() != 0)
            std::abort();
        return 0;
    } catch (const EKStack&) {
        if (list.Count() != 0)
            std::abort();
        return 0;
    } catch (const EConvertError&) {
        if (list.Count() != 0)
            std::abort();
        return 0;
    }
    for (int i = 0; i < list.Count(); ++i)
        list.At(i);
    return 0;
}
