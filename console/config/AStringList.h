#pragma once

#include "console/config/KArrayID.h"
#include "console/config/KString.h"

namespace console {

// The indexed list of texts behind every name, value, item and field list of a document.
using AStringList = KArrayID<KString>;

} // namespace console
