// AppCfg::Load on arbitrary bytes: only the document's own errors may come out of it.
#include "console/config/Appcfg.h"
#include "platform/Convert.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace console;
using namespace platform;

namespace {

std::string folder;

void RemoveFolder() {
    ::unlink((folder + "/in.cfg").c_str());
    ::unlink((folder + "/out.cfg").c_str());
    ::rmdir(folder.c_str());
}

void WriteInput(const std::string& file, const uint8_t* data, size_t size) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (folder.empty()) {
        char pattern[] = "/tmp/fuzz_appcfg_load-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        folder = pattern;
        std::atexit(RemoveFolder);
    }
    const std::string in = folder + "/in.cfg";
    WriteInput(in, data, size);
    AppCfg doc;
    try {
        doc.Load(in);
    } catch (const EAppCfg&) {
        return 0;
    } catch (const EKStack&) {
        return 0;
    } catch (const EConvertError&) {
        return 0;
    }
    // A document that loaded has whole records, so saving it may only fail on its name.
    try {
        doc.Save(folder + "/out.cfg", doc.DocumentName(), size % 2 == 0);
    } catch (const EAppCfg&) {
    }
    return 0;
}
