#pragma once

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

// The message of the exception of type E that f raises, "(none)" when it raises nothing and the
// other type's name when it raises something else.
template <typename E> std::string Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(other ") + typeid(e).name() + ": " + e.what() + ")";
    }
    return "(none)";
}

// A fresh folder under /tmp, removed with its content at the end of the test.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/dravina-config-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "/tmp";
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }
    // Names of the entries of the folder, hidden ones included.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.insert(entry.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

inline std::string ReadBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteBytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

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
