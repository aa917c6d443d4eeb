#pragma once

#include "console/config/AStringList.h"
#include "console/config/KArrayID.h"

namespace console {

// An indexed list of text lists: the items of each list, the fields of each table, the records.
using ATable = KArrayID<AStringList>;

} // namespace console
