/*
 * Writes calibration descriptors in memory: small builders make one record each as a map from
 * field name to text, and FillDescriptor puts a list of them into the DEV table of a document.
 * TIPO_OGGETTO tells the kinds apart: 0 and 6 for blocks, 10 for a table, 11 for a map and 12 for
 * a variable. Numbers are passed as text too.
 */
#pragma once

#include "console/config/Appcfg.h"

#include <map>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

// Calibration descriptors written record by record, for tests and for the shipped sample.
namespace descriptor_rows {

using Row = std::map<std::string, std::string>; // field -> value; absent fields stay empty

// The columns of DEV; a row that uses a name outside this list has no column to go to.
inline const std::vector<std::string> kFields = {
    "TIPO_OGGETTO", "NOME_OGGETTO", "SIZE",  "DIM_X", "DIM_Y",  "GRUPPO", "NOME_X", "MIN_X",
    "MAX_X",        "NOME_Y",       "MIN_Y", "MAX_Y", "NOME_Z", "MIN_Z",  "MAX_Z",  "MEMO"};

inline const std::string kDocumentName = "ZIRIZI_DEVICE_DESCRIPTOR";

// Borrows the dimension columns: DIM_X holds an address and DIM_Y the number of blocks.
inline Row Block(const std::string& size, const std::string& address, const std::string& count) {
    return {{"TIPO_OGGETTO", "0"}, {"SIZE", size}, {"DIM_X", address}, {"DIM_Y", count}};
}

inline Row BlockAddress(const std::string& index, const std::string& address) {
    // DIM_Y is the block's index here, where the Block record keeps the count.
    return {{"TIPO_OGGETTO", "6"}, {"DIM_X", address}, {"DIM_Y", index}};
}

// Word size codes: "0" one byte, "1" two, "2" four.
inline Row TableRow(const std::string& name, const std::string& points, const std::string& size,
                    const std::string& group = "0") {
    return {{"TIPO_OGGETTO", "10"}, {"NOME_OGGETTO", name}, {"SIZE", size},  {"DIM_X", points},
            {"GRUPPO", group},      {"NOME_X", "x"},        {"MIN_X", "0"},  {"MAX_X", "1"},
            {"NOME_Y", "y"},        {"MIN_Y", "0"},         {"MAX_Y", "255"}};
}

inline Row MapRow(const std::string& name, const std::string& nx, const std::string& ny,
                  const std::string& size, const std::string& group = "0") {
    // Starts from a table row, so the x and y ranges carry over. There y, 0 to 255, is the value;
    // here it becomes the second axis and z takes the values.
    Row row = TableRow(name, nx, size, group);
    row["TIPO_OGGETTO"] = "11";
    row["DIM_Y"] = ny;
    row["NOME_Z"] = "z";
    row["MIN_Z"] = "0";
    row["MAX_Z"] = "255";
    return row;
}

inline Row VariableRow(const std::string& name, const std::string& size,
                       const std::string& group = "0") {
    // A variable has no axis, so the X columns hold the range of its value.
    return {{"TIPO_OGGETTO", "12"}, {"NOME_OGGETTO", name}, {"SIZE", size},  {"GRUPPO", group},
            {"NOME_X", "v"},        {"MIN_X", "0"},         {"MAX_X", "255"}};
}

// Takes the row by value, so the caller's row stays as it was. An existing field is overwritten
// and an absent one added.
inline Row With(Row row, const std::string& field, const std::string& value) {
    row[field] = value;
    return row;
}

inline void FillDescriptor(AppCfg& doc, const std::string& version, const std::vector<Row>& rows) {
    doc.SetKey("COMPANY", "OSTREL PRAX");
    doc.SetKey("APPLICATION", "ZIRIZI");
    doc.SetKey("VERSION", version);
    doc.AddTable("DEV");
    for (const std::string& field : kFields)
        doc.AddField("DEV", field);
    for (const Row& row : rows) {
        doc.AddRecord("DEV");
        // The record just added is the last, so its index is the count less one: 0 for the first
        // row of a new table.
        const unsigned record = doc.RecordCount("DEV") - 1;
        for (const auto& [field, value] : row)
            doc.SetField("DEV", field, value, record);
    }
}

} // namespace descriptor_rows
