#pragma once

#include "platform/serial/PortOpenError.h"

#include <string>

// The line under the port opening error: the device, ": " and the cause. Empty when the port
// opened and a later step failed. The window's box and --download's standard error show it.
std::string PortOpenDetail(const PortOpenError& error);
