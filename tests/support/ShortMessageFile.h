#pragma once

#include "console/config/Appcfg.h"

#include <string>

// A message file of `records` texts "text <n>", far fewer than the console's messages.
inline void SaveShortMessageFile(const std::string& path, unsigned records) {
    console::AppCfg file;
    file.AddTable("MSG");
    file.AddField("MSG", "MESS");
    for (unsigned i = 0; i < records; ++i) {
        file.AddRecord("MSG");
        file.SetField("MSG", "MESS", "text " + std::to_string(i), i);
    }
    file.Save(path, "MESSAGGI", true);
}
