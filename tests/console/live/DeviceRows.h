#pragma once

#include "console/config/Appcfg.h"

#include <map>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

// Console device tables written row by row, for tests and for the shipped sample.
namespace device_rows {

using Row = std::map<std::string, std::string>; // column -> value; absent columns stay empty

inline const std::vector<std::string> kColumns = {
    "CODICE_OGGETTO", "NOME_OGGETTO", "NOME_MAX",         "NOME_MIN",
    "VALORE_OGGETTO", "TIPO_OGGETTO", "NUMERO_POSIZIONE", "NUMERO_GRUPPO",
    "TASTO_INCR",     "TASTO_DECR",   "LABEL_INCR",       "LABEL_DECR"};

inline Row Quantity(const std::string& name, const std::string& maxName, const std::string& minName,
                    const std::string& value, const std::string& type, const std::string& position,
                    const std::string& decimals) {
    return {{"CODICE_OGGETTO", "0"},        {"NOME_OGGETTO", name},      {"NOME_MAX", maxName},
            {"NOME_MIN", minName},          {"VALORE_OGGETTO", value},   {"TIPO_OGGETTO", type},
            {"NUMERO_POSIZIONE", position}, {"NUMERO_GRUPPO", decimals}, {"TASTO_INCR", "0"}};
}

inline Row Constant(const std::string& name, const std::string& value) {
    return {{"CODICE_OGGETTO", "1"}, {"NOME_OGGETTO", name}, {"VALORE_OGGETTO", value}};
}

inline Row With(Row row, const std::string& column, const std::string& value) {
    row[column] = value;
    return row;
}

// Adds a table with the given columns and one record per row; a row's values for columns the
// table lacks are dropped.
inline void AddTable(AppCfg& doc, const std::string& table, const std::vector<Row>& rows,
                     const std::vector<std::string>& columns = kColumns) {
    doc.AddTable(table);
    for (const std::string& column : columns)
        doc.AddField(table, column);
    for (const Row& row : rows) {
        doc.AddRecord(table);
        const unsigned record = doc.RecordCount(table) - 1;
        for (const auto& [column, value] : row)
            for (const std::string& c : columns)
                if (c == column)
                    doc.SetField(table, column, value, record);
    }
}

} // namespace device_rows
