#pragma once

#include "console/config/Appcfg.h"

#include <string>

using namespace console;
using namespace platform;

// Fills a list of any document in memory through the derived-class access to AddItem.
struct ItemAccess : AppCfg {
    static void Add(AppCfg& doc, const std::string& list, const std::string& value) {
        (doc.*(&ItemAccess::AddItem))(list, value);
    }
};

// The document of the worked example: one key, a list of two items, a table of two records.
inline void BuildSample(AppCfg& doc) {
    doc.SetKey("VERSION", "3.0");
    doc.AddList("COLORS");
    ItemAccess::Add(doc, "COLORS", "RED");
    ItemAccess::Add(doc, "COLORS", "GREEN");
    doc.AddTable("CHANNELS");
    doc.AddField("CHANNELS", "CODE");
    doc.AddField("CHANNELS", "NAME");
    doc.AddRecord("CHANNELS");
    doc.SetField("CHANNELS", "CODE", "0", 0);
    doc.SetField("CHANNELS", "NAME", "Speed", 0);
    doc.AddRecord("CHANNELS");
    doc.SetField("CHANNELS", "CODE", "1", 1);
    doc.SetField("CHANNELS", "NAME", "Throttle", 1);
}

// The console's default settings: three keys and a table of 259 records.
inline void BuildSettings(AppCfg& doc) {
    doc.SetKey("COMPANY", "OSTREL PRAX");
    doc.SetKey("APPLICATION", "DRAVINA'99");
    doc.SetKey("VERSION", "3.0");
    doc.AddTable("CNSCFGTABLE");
    for (const char* field : {"CODICE_OGGETTO", "FILE_NAME", "NUMERO_POS"})
        doc.AddField("CNSCFGTABLE", field);
    auto record = [&](const std::string& code, const std::string& file, const std::string& pos) {
        const unsigned r = doc.RecordCount("CNSCFGTABLE");
        doc.AddRecord("CNSCFGTABLE");
        doc.SetField("CNSCFGTABLE", "CODICE_OGGETTO", code, r);
        if (!file.empty())
            doc.SetField("CNSCFGTABLE", "FILE_NAME", file, r);
        if (!pos.empty())
            doc.SetField("CNSCFGTABLE", "NUMERO_POS", pos, r);
    };
    record("0", "/home/officina/CNS_0042$A.DCN", "");
    record("1", "COM1", "38400");
    record("2", "", "");
    record("5", "English.dvl", "");
    record("3", "Counter_Of_Total_Channels", "254");
    for (int n = 0; n < 254; ++n)
        record("4", "Channel_" + std::to_string(n), "1");
}

// A message file: two keys and 196 texts, some with markup characters and outer blanks.
inline void BuildMessages(AppCfg& doc) {
    doc.SetKey("APPLICATION", "Dravina");
    doc.SetKey("VERSION", "1.0");
    doc.AddTable("MSG");
    doc.AddField("MSG", "MESS");
    for (unsigned i = 0; i < 196; ++i) {
        doc.AddRecord("MSG");
        std::string text = "Message " + std::to_string(i);
        if (i % 3 == 0)
            text += " <Port> & \"baud\" 100%";
        if (i % 7 == 0)
            text = "  " + text + "  ";
        doc.SetField("MSG", "MESS", text, i);
    }
}
