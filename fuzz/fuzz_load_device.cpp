// Calibration descriptors: LoadDevice may only pass on the errors it documents (its own, the
// document's, the containers', the conversions' and the elements').
#include "FuzzFiles.h"
#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/DeviceFileNames.h"
#include "console/config/KArrayID.h"
#include "console/config/KBuffer.h"
#include "console/config/KStack.h"
#include "platform/Convert.h"

using namespace console;
using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CalibrationDevice device;
    int rules = 0;
    device.SetRuleHook([&](const std::string&) { ++rules; });
    try {
        if (device.LoadDevice(fuzz::WriteFile("in.dgn", data, size))) {
            // A descriptor that loads describes items that all fit one block.
            for (const auto& element : device.Elements())
                if (!element)
                    std::abort();
            if (device.BlockAddresses().Count() < device.BlockCount())
                std::abort();
        }
    } catch (const EZirIzi&) {
    } catch (const EAppCfg&) {
    } catch (const EKStack&) {
    } catch (const EKArray&) {
    } catch (const EKArrayID&) {
    } catch (const EKBuffer&) {
    } catch (const EConvertError&) {
    } catch (const EElement&) {
    }
    return 0;
}
