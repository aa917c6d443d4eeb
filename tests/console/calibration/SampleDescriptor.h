#pragma once

#include "console/config/Appcfg.h"

#include <string>

using namespace console;
using namespace platform;

// The sample calibration descriptor shipped in console/data; the file there is this document
// saved by AppCfg. Its code is the stand-in ECU's default calibration code, and its two blocks
// lie where the stand-in ECU keeps its calibration.
inline const std::string kSampleDescriptorFile = "GEN_CAL00001$01.DGN";

void FillSampleDescriptor(AppCfg& doc);
