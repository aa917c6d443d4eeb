#pragma once

#include "console/calibration/Tabella.h"

namespace console {

// The transfer's Yes/No question as a warning message box with Yes and No.
YesNoQuestion TransferQuestion();

} // namespace console
