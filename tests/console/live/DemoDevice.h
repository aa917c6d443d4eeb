#pragma once

#include "console/config/Appcfg.h"

#include <string>

using namespace console;
using namespace platform;

// The sample console device shipped in console/data, as rows; the file there is this document
// saved by AppCfg.
inline const std::string kDemoDeviceFile = "CNS_DEMO0001$01.DCN";
inline const std::string kDemoDocumentName = "DISPOSITIVO_CONSOLE";
inline const std::string kDemoTableName = "OGGETTI";

void FillDemoDevice(AppCfg& doc);
