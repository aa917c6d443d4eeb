#pragma once

#include "console/config/AStringList.h"
#include "console/config/ATable.h"
#include "console/config/KArray.h"
#include "console/config/KArrayID.h"
#include "platform/Exception.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace console {

// Every error of a configuration document and of its file form.
class EAppCfg : public platform::Exception {
public:
    using platform::Exception::Exception;
    // A file the system refused: the text stays the usual one, the cause rides along.
    EAppCfg(std::string message, int systemError)
        : platform::Exception(std::move(message)), systemError_(systemError) {}
    // The system's error number (errno) behind a failed file operation; 0 for other errors.
    int SystemError() const noexcept { return systemError_; }

private:
    int systemError_ = 0;
};

// Keyed document of keys, lists and tables, kept in a file as XML with its own DTD.
class AppCfg {
public:
    AppCfg();
    AppCfg(const AppCfg&) = delete;
    AppCfg& operator=(const AppCfg&) = delete;
    ~AppCfg();

    // The largest file Load reads unless told otherwise: every document the console keeps is a
    // small fraction of it, and a larger one is refused before it is read.
    static constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;

    // A file larger than maxSize is refused with the same error as one that cannot be read.
    void Load(const std::string& file, std::size_t maxSize = kMaxFileSize);
    // `mode`: the file's permissions, new or replaced (0600 for settings); none: a new file
    // gets a plain create's, a replaced one keeps its own.
    void Save(const std::string& file, const std::string& docName, bool cdata,
              std::optional<mode_t> mode = std::nullopt);
    void Clear();
    std::string DocumentName() const;

    bool KeyExists(const std::string& name) const;
    std::string GetKey(const std::string& name) const;
    void SetKey(const std::string& name, const std::string& value);

    void AddList(const std::string& name);

    bool TableExists(const std::string& name) const;
    void AddTable(const std::string& name);
    std::string TableName(unsigned index) const;
    void AddField(const std::string& table, const std::string& field);
    unsigned RecordCount(const std::string& table) const;
    void AddRecord(const std::string& table);
    std::string GetField(const std::string& table, const std::string& field, unsigned record) const;
    void SetField(const std::string& table, const std::string& field, const std::string& value,
                  unsigned record);

    // Read access by position (order of creation or of reading); "[]Range" past the end.
    unsigned KeyCount() const { return keyNames_.Count(); }
    std::string KeyName(unsigned index) const { return keyNames_[index].c_str(); }
    unsigned ListCount() const { return listNames_.Count(); }
    std::string ListName(unsigned index) const { return listNames_[index].c_str(); }
    unsigned ItemCount(unsigned list) const { return listItems_[list].Count(); }
    std::string Item(unsigned list, unsigned item) const { return listItems_[list][item].c_str(); }
    unsigned TableCount() const { return tableNames_.Count(); }
    unsigned FieldCount(unsigned table) const { return tableFields_[table].Count(); }
    std::string FieldName(unsigned table, unsigned field) const {
        return tableFields_[table][field].c_str();
    }

protected:
    // Items come only from files; this lets a derived document build a list in memory.
    void AddItem(const std::string& list, const std::string& value);

private:
    void Parse();
    void ParseRootContent(std::string_view list);
    void ParseDeclarations(std::string_view rest);
    void ParseRecordFields(std::string_view rest);
    void ReadKeys();
    void ReadLists();
    void ReadTables();
    // First occurrence of text at or after from, up to the first NUL of the buffer.
    std::optional<size_t> FindText(size_t from, std::string_view text) const;
    void Tokenize(std::string_view text);

    // Tokenizes the next declaration of a DTD rest; false when only blanks are left.
    bool NextDeclaration(std::string_view rest, size_t& pos);
    bool IsElementDeclaration() const;
    std::string Unwrap(size_t begin, size_t end) const;
    unsigned TableIndex(const std::string& table) const;
    unsigned FieldIndex(unsigned table, const std::string& field) const;

    std::unique_ptr<char[]> text_; // NUL-terminated, with room to spare
    size_t textEnd_ = 0;           // first NUL of text_: the readable text ends there
    size_t content_ = 0;
    std::string docName_;
    std::string header1_;
    std::string header2_;
    AStringList keyNames_;
    AStringList keyValues_;
    AStringList listNames_;
    AStringList tableNames_;
    AStringList rootNames_;
    ATable listItems_;
    ATable tableFields_;
    KArrayID<ATable> tableRecords_;
    KArray<std::string> tokens_;
};

} // namespace console
