// Stream frames decoded into a console packet. The packet comes from the fuzzed device document
// that opens the input when it builds one, else from the shipped sample device; the rest of the
// input is the frame's digits. Decoding never raises; asking a value may raise only EVariabile.
#include "FuzzFiles.h"
#include "console/config/Appcfg.h"
#include "console/live/BuildConsolePacket.h"
#include "platform/Convert.h"

#include <cstdlib>
#include <string_view>

using namespace console;
using namespace platform;

namespace {

std::unique_ptr<PacchettoCons> Build(const std::string& path) {
    AppCfg document;
    try {
        document.Load(path);
        return BuildConsolePacket(document);
    } catch (const EAppCfg&) {
    } catch (const EKStack&) {
    } catch (const EConvertError&) {
    } catch (const EPacchettoCons&) {
    }
    return nullptr;
}

const PacchettoCons& Sample() {
    static const std::unique_ptr<PacchettoCons> sample =
        Build(DRAVINA_DATA_DIR "/CNS_DEMO0001$01.DCN");
    if (!sample)
        std::abort();
    return *sample;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Two bytes give the length of the device document that precedes the frame.
    std::size_t documentSize = 0;
    if (size >= 2)
        documentSize = std::min<std::size_t>(size - 2, data[0] << 8 | data[1]);
    std::unique_ptr<PacchettoCons> built;
    if (documentSize > 0)
        built = Build(fuzz::WriteFile("device.dcn", data + 2, documentSize));
    PacchettoCons packet(built ? *built : Sample());
    const std::size_t frameAt = size >= 2 ? 2 + documentSize : size;
    const std::string_view digits(reinterpret_cast<const char*>(data + frameAt), size - frameAt);

    packet.DecodeFrame(digits);
    for (int i = 0; i < packet.QuantityCount(); ++i) {
        if (!packet.QuantityAt(i))
            std::abort();
        try {
            packet.QuantityAt(i)->Value();
        } catch (const EVariabile&) {
        }
    }
    return 0;
}
