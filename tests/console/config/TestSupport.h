/*
 * Flattens a document into one string, so that a test can compare whole documents with a single
 * equality check. The sample of one key, one list and one table gives "|K VERSION=3.0|L
 * COLORS[RED,GREEN]|T CHANNELS(CODE,NAME){0,Speed}{1,Throttle}" after the name. Entries keep the
 * order of their indices, so a change of order shows as a difference too.
 */
#pragma once

#include "tests/support/Raised.h"
#include "tests/support/TempFolder.h"

#include "console/config/Appcfg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>

using namespace console;
using namespace platform;

// The whole content of a document as one line: name, keys, lists with items, tables with
// fields and records ("!" marks a record value that is missing).
inline std::string Dump(const AppCfg& doc) {
    std::string out = "D=" + doc.DocumentName();
    for (unsigned k = 0; k < doc.KeyCount(); ++k)
        out += "|K " + doc.KeyName(k) + "=" + doc.GetKey(doc.KeyName(k));
    for (unsigned l = 0; l < doc.ListCount(); ++l) {
        out += "|L " + doc.ListName(l) + "[";
        for (unsigned i = 0; i < doc.ItemCount(l); ++i)
            out += (i ? "," : "") + doc.Item(l, i);
        out += "]";
    }
    for (unsigned t = 0; t < doc.TableCount(); ++t) {
        const std::string table = doc.TableName(t);
        out += "|T " + table + "(";
        for (unsigned f = 0; f < doc.FieldCount(t); ++f)
            out += (f ? "," : "") + doc.FieldName(t, f);
        out += ")";
        for (unsigned r = 0; r < doc.RecordCount(table); ++r) {
            out += "{";
            for (unsigned f = 0; f < doc.FieldCount(t); ++f) {
                // When GetField throws an EKStack the assignment never happens and the mark stays,
                // so a missing value reads differently from an empty one.
                std::string value = "!";
                try {
                    value = doc.GetField(table, doc.FieldName(t, f), r);
                } catch (const EKStack&) {
                }
                out += (f ? "," : "") + value;
            }
            out += "}";
        }
    }
    return out;
}
