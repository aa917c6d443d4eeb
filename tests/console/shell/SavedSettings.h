#pragma once

#include "console/config/Appcfg.h"

#include <string>

namespace console {

// FILE_NAME or NUMERO_POS of the first record with `code` in the settings file of `folder`, as
// saved; "<none>" when no record has it.
inline std::string SavedSetting(const std::string& folder, const std::string& code,
                                const std::string& field) {
    AppCfg doc;
    doc.Load(folder + "/C_Cns.cfg");
    for (unsigned r = 0; r < doc.RecordCount("CNSCFGTABLE"); ++r)
        if (doc.GetField("CNSCFGTABLE", "CODICE_OGGETTO", r) == code)
            return doc.GetField("CNSCFGTABLE", field, r);
    return "<none>";
}

} // namespace console
