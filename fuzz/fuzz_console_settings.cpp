// The console's settings file: opening, reading, applying the channel flags to a packet and
// writing it back may raise only the document's, the container's and the conversion errors.
#include "FuzzFiles.h"
#include "console/config/Appcfg.h"
#include "console/live/BuildConsolePacket.h"
#include "console/shell/ConsoleSettings.h"
#include "platform/Convert.h"
#include "platform/Exception.h"

#include <cstdlib>

using namespace console;
using namespace platform;

namespace {

const PacchettoCons& Sample() {
    static const std::unique_ptr<PacchettoCons> sample = [] {
        AppCfg document;
        document.Load(DRAVINA_DATA_DIR "/CNS_DEMO0001$01.DCN");
        return BuildConsolePacket(document);
    }();
    if (!sample)
        std::abort();
    return *sample;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PacchettoCons& sample = Sample();
    fuzz::WriteFile(ConsoleSettings::kFileName, data, size);
    ConsoleSettings settings;
    try {
        settings.Open(fuzz::Folder());
    } catch (const EAppCfg&) {
        if (settings.HasDocument())
            std::abort();
        return 0;
    } catch (const EKStack&) {
        return 0;
    } catch (const EConvertError&) {
        return 0;
    }
    try {
        SettingsFields fields;
        settings.ReadSettings(fields);
        PacchettoCons packet(sample);
        settings.ApplyChannelSettings(packet);
        // Half the inputs also write, with and without a device loaded.
        if (size % 2 == 0)
            settings.WriteSettings(fields, size % 4 == 0 ? &packet : nullptr);
    } catch (const EAppCfg&) {
    } catch (const EKStack&) {
    } catch (const EConvertError&) {
    } catch (const Exception& refused) {
        // A port record the settings cannot mean: refused with the record's code.
        if (std::string(refused.what()).rfind("record code ", 0) != 0)
            std::abort();
    }
    return 0;
}
