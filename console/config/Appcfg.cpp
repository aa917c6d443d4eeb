#include "console/config/Appcfg.h"

#include "platform/Convert.h"
#include "platform/Text.h"
#include "platform/files/SafeFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace console {

using namespace platform;

namespace {

const char* const kHeader1 = "Ostrel Prax Configuration File";
const char* const kHeader2 = "Do Not Modify This File !!";
const std::string_view kCdataOpen = "<![CDATA[";
const std::string_view kCdataClose = "]]>";

// Control characters count as blanks too. Taking an unsigned char matters: a UTF-8 byte of 0x80 or
// more would be negative as a signed char and pass the first test.
bool IsBlank(unsigned char c) {
    return c <= ' ' || c == 0x7F;
}
bool IsUpper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLetter(unsigned char c) {
    return IsUpper(c) || (c >= 'a' && c <= 'z');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
// Leaves out 0x5B to 0x60, which hold the square brackets, backslash and underscore: Tokenize
// drops these unless an underscore is inside a name.
bool IsSingleToken(unsigned char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x7B && c <= 0x7E) ||
           c == 0xA7;
}

// Changes ASCII letters alone, independent of the locale, so UTF-8 bytes pass through untouched.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A name that creates something: not empty, not CDATA, 'A'-'Z' first, then 'A'-'Z', '0'-'9', '_'.
std::string CreatingName(const std::string& name, const char* invalid, const char* badChars) {
    const std::string trimmed(TrimWhere(name, IsBlank));
    if (trimmed.empty() || trimmed == "CDATA")
        throw EAppCfg(invalid);
    // The first character must be a capital letter, and the loop then admits digits and
    // underscores: MAP_1 passes, while 1MAP and Map are refused.
    bool good = IsUpper(static_cast<unsigned char>(trimmed[0]));
    for (const char c : trimmed)
        good = good && (IsUpper(static_cast<unsigned char>(c)) ||
                        IsDigit(static_cast<unsigned char>(c)) || c == '_');
    if (!good)
        throw EAppCfg(badChars + trimmed);
    return trimmed;
}

// A name that only looks something up: anything but the empty name, which it refuses.
std::string LookupName(const std::string& name, const char* invalid) {
    const std::string trimmed(TrimWhere(name, IsBlank));
    if (trimmed.empty())
        throw EAppCfg(invalid);
    return trimmed;
}

// Gives the first exact, case-sensitive match, or Count() when there is none; callers compare the
// result with Count() before they use it as an index.
unsigned IndexOf(const AStringList& list, const std::string& name) {
    unsigned i = 0;
    while (i < list.Count() && !(list[i] == name.c_str()))
        ++i;
    return i;
}

std::optional<size_t> Find(std::string_view text, size_t from, std::string_view what) {
    // The second test keeps the subtraction below from wrapping around. The result counts from the
    // start of the text, not from `from`.
    if (what.empty() || from > text.size())
        return std::nullopt;
    // memmem is much faster than a first-character scan on texts where '<' is everywhere.
    const void* at = ::memmem(text.data() + from, text.size() - from, what.data(), what.size());
    if (!at)
        return std::nullopt;
    return static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

std::string NotFound(const std::string& tag) {
    return tag + " Not Found";
}

// Every byte of a file followed by `spare` NULs, or nothing, with the reason in `why`, when it
// cannot be opened or read, or holds more than `limit` bytes. The bytes go straight into the one
// buffer the document keeps; a device or a file that grows while it is read is cut off once it
// passes the limit.
std::unique_ptr<char[]> ReadWholeFile(const std::string& file, size_t spare, size_t limit,
                                      size_t& size, std::string& why) {
    // The size when fstat told it; a file that grew while it was read has none.
    const auto tooBig = [&](std::optional<std::uintmax_t> bytes) {
        why = bytes ? "too big: " + std::to_string(*bytes) + " bytes; at most " +
                          std::to_string(limit)
                    : "too big: more than " + std::to_string(limit) + " bytes";
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::system_category().message(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::system_category().message(errno);
        ::close(fd);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode) ||
        (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > limit)) {
        if (S_ISDIR(st.st_mode))
            why = "it is a folder";
        else
            tooBig(static_cast<std::uintmax_t>(st.st_size));
        ::close(fd);
        return nullptr;
    }
    // One byte past the limit tells a file at the limit from a longer one.
    const size_t most = limit < SIZE_MAX - spare - 1 ? limit + 1 : SIZE_MAX - spare;
    // A byte beyond the size fstat gave lets the end of the file show without growing the buffer.
    size_t capacity =
        std::min(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : size_t{4096}, most);
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity + spare);
    size = 0;
    for (;;) {
        if (size == capacity) { // the file grew since fstat
            if (capacity == most) {
                tooBig(std::nullopt);
                ::close(fd);
                return nullptr;
            }
            const size_t larger = capacity <= most / 2 ? 2 * capacity : most;
            auto bigger = std::make_unique_for_overwrite<char[]>(larger + spare);
            std::memcpy(bigger.get(), buffer.get(), size);
            buffer = std::move(bigger);
            capacity = larger;
        }
        const ssize_t n = ::read(fd, buffer.get() + size, capacity - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::system_category().message(errno);
            ::close(fd);
            return nullptr;
        }
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    ::close(fd);
    if (size > limit) {
        tooBig(std::nullopt);
        return nullptr;
    }
    std::memset(buffer.get() + size, 0, spare);
    return buffer;
}

// Output of Save, handed to the writer in large pieces.
class Output {
public:
    // Keeps references to the writer and the file name, so both must outlive this object. The 4096
    // bytes beyond the chunk leave space for the piece that crosses the mark without a new
    // allocation.
    Output(SafeFileWriter& writer, const std::string& file) : writer_(writer), file_(file) {
        text_.reserve(kChunk + 4096);
    }
    Output& operator<<(std::string_view text) {
        text_.append(text);
        if (text_.size() >= kChunk)
            Flush();
        return *this;
    }
    // There is no flush on destruction: whoever writes must call this at the end, or the last
    // piece below 1 MiB is lost.
    void Flush() {
        if (!writer_.Write(text_))
            throw EAppCfg("Save " + file_, writer_.Error());
        text_.clear();
    }

private:
    static constexpr size_t kChunk = 1 << 20;
    SafeFileWriter& writer_;
    const std::string& file_;
    std::string text_;
};

} // namespace

// The single zeroed byte gives a new document a valid empty text, so text_ is not null before the
// first Load.
AppCfg::AppCfg()
    : text_(std::make_unique<char[]>(1)), header1_(kHeader1), header2_(kHeader2), keyNames_(10, 10),
      keyValues_(10, 10), listNames_(10, 10), tableNames_(10, 10), rootNames_(15, 15),
      listItems_(5, 5), tableFields_(5, 5), tableRecords_(5, 5), tokens_(50, 30) {}

AppCfg::~AppCfg() = default;

// Parse appends to these lists, so a second Load without this reset would fail on duplicate names.
// The same sizes as in the constructor are used again.
void AppCfg::Clear() {
    text_ = std::make_unique<char[]>(1);
    textEnd_ = 0;
    content_ = 0;
    docName_.clear();
    header1_.clear();
    header2_.clear();
    keyNames_ = AStringList(10, 10);
    keyValues_ = AStringList(10, 10);
    listNames_ = AStringList(10, 10);
    tableNames_ = AStringList(10, 10);
    rootNames_ = AStringList(15, 15);
    listItems_ = ATable(5, 5);
    tableFields_ = ATable(5, 5);
    tableRecords_ = KArrayID<ATable>(5, 5);
    tokens_ = KArray<std::string>(50, 30);
}

std::string AppCfg::DocumentName() const {
    return docName_;
}

// ---- keys, lists, tables -------------------------------------------------------------------

bool AppCfg::KeyExists(const std::string& name) const {
    // A missing key gives false, but an empty or blank name throws, as in the other lookups.
    return IndexOf(keyNames_, LookupName(name, "Invalid Key")) < keyNames_.Count();
}

std::string AppCfg::GetKey(const std::string& name) const {
    const std::string key = LookupName(name, "Invalid Key");
    const unsigned k = IndexOf(keyNames_, key);
    if (k >= keyNames_.Count())
        throw EAppCfg("Key Not Found: " + key);
    return keyValues_[k].c_str();
}

void AppCfg::SetKey(const std::string& name, const std::string& value) {
    const std::string key = CreatingName(name, "Invalid Key", "Bad Chars in Key: ");
    const unsigned k = IndexOf(keyNames_, key);
    // An existing key gets the new value in place, which lets Parse declare a key with an empty
    // value and lets callers use one method to add and to change. Values pass as C strings, so a
    // NUL inside one ends it.
    if (k < keyNames_.Count()) {
        keyValues_[k] = value.c_str();
        return;
    }
    keyNames_.Push(KString(key.c_str()));
    keyValues_.Push(KString(value.c_str()));
}

void AppCfg::AddList(const std::string& name) {
    const std::string list = CreatingName(name, "Invalid Key", "Bad Chars in Key: ");
    if (IndexOf(listNames_, list) < listNames_.Count())
        throw EAppCfg("Duplicate Key: " + list);
    // The name and its item list must be added as a pair, because the index found in listNames_ is
    // used unchecked for listItems_.
    listNames_.Push(KString(list.c_str()));
    listItems_.Push(AStringList(5, 5));
}

void AppCfg::AddItem(const std::string& list, const std::string& value) {
    const std::string name = LookupName(list, "Invalid Key");
    const unsigned l = IndexOf(listNames_, name);
    if (l >= listNames_.Count())
        throw EAppCfg("Key Not Found: " + name);
    listItems_[l].Push(KString(value.c_str()));
}

bool AppCfg::TableExists(const std::string& name) const {
    return IndexOf(tableNames_, LookupName(name, "Invalid Key")) < tableNames_.Count();
}

void AppCfg::AddTable(const std::string& name) {
    const std::string table = CreatingName(name, "Invalid Key", "Bad Chars in Key: ");
    if (IndexOf(tableNames_, table) < tableNames_.Count())
        throw EAppCfg("Duplicate Key: " + table);
    // Three lists share the table index: names, fields and records. Each gets one entry here, and
    // the new table starts without fields or records.
    tableNames_.Push(KString(table.c_str()));
    tableFields_.Push(AStringList(5, 5));
    tableRecords_.Push(ATable(5, 5));
}

std::string AppCfg::TableName(unsigned index) const {
    return tableNames_[index].c_str();
}

// Fields belong before the records: a record gets its slots from the field count at the moment
// AddRecord runs, and a field added later has no slot in the records already there.
void AppCfg::AddField(const std::string& table, const std::string& field) {
    const std::string name = LookupName(table, "Invalid Key");
    const std::string f = CreatingName(field, "Invalid Field", "Bad Chars in Field: ");
    const unsigned t = IndexOf(tableNames_, name);
    if (t >= tableNames_.Count())
        throw EAppCfg("Key Not Found: " + name);
    // Uniqueness is per table, so two tables may both have a field of the same name.
    AStringList& fields = tableFields_[t];
    if (IndexOf(fields, f) < fields.Count())
        throw EAppCfg("Duplicate Field: " + f);
    fields.Push(KString(f.c_str()));
}

unsigned AppCfg::TableIndex(const std::string& table) const {
    const std::string name = LookupName(table, "Invalid Key");
    const unsigned t = IndexOf(tableNames_, name);
    if (t >= tableNames_.Count())
        throw EAppCfg("Key Not Found: " + name);
    return t;
}

// `table` must be an index obtained from TableIndex; the error for an unknown field names the
// field without its table.
unsigned AppCfg::FieldIndex(unsigned table, const std::string& field) const {
    const std::string name = LookupName(field, "Invalid Field");
    const unsigned f = IndexOf(tableFields_[table], name);
    if (f >= tableFields_[table].Count())
        throw EAppCfg("Field Not Found: " + name);
    return f;
}

unsigned AppCfg::RecordCount(const std::string& table) const {
    return tableRecords_[TableIndex(table)].Count();
}

void AppCfg::AddRecord(const std::string& table) {
    const unsigned t = TableIndex(table);
    const unsigned fields = tableFields_[t].Count();
    ATable& records = tableRecords_[t];
    // Grow by the size reached so far: adding n records one by one stays linear.
    if (records.Count() == records.Capacity())
        records.SetStep(std::max(5u, records.Count()));
    // Every field of the table gets an empty string at once, so that SetField can assign by index
    // and Save finds a value for each column.
    AStringList record(fields, 5);
    for (unsigned f = 0; f < fields; ++f)
        record.Push(KString());
    records.Push(record);
}

std::string AppCfg::GetField(const std::string& table, const std::string& field,
                             unsigned record) const {
    // Both names are checked for emptiness before either is looked up, so an empty field name is
    // reported even when the table is unknown too.
    LookupName(table, "Invalid Key");
    LookupName(field, "Invalid Field");
    const unsigned t = TableIndex(table);
    const unsigned f = FieldIndex(t, field);
    return tableRecords_[t][record][f].c_str();
}

void AppCfg::SetField(const std::string& table, const std::string& field, const std::string& value,
                      unsigned record) {
    LookupName(table, "Invalid Key");
    LookupName(field, "Invalid Field");
    const unsigned t = TableIndex(table);
    const unsigned f = FieldIndex(t, field);
    // Assigns into a slot that AddRecord made; this method creates no record.
    tableRecords_[t][record][f] = value.c_str();
}

// ---- writer --------------------------------------------------------------------------------

void AppCfg::Save(const std::string& file, const std::string& docName, bool cdata,
                  std::optional<mode_t> mode) {
    docName_ = CreatingName(docName, "Invalid Name", "Bad Chars in name: ");
    SafeFileWriter writer(file, mode);
    if (!writer.IsOpen())
        throw EAppCfg("Save " + file, writer.Error());
    Output out(writer, file);
    const std::string_view open = cdata ? kCdataOpen : std::string_view();
    const std::string_view close = cdata ? kCdataClose : std::string_view();
    auto value = [&](std::string_view tag, const KString& v, std::string_view endTag) {
        out << tag << open << v.c_str() << close << endTag;
    };

    std::string names;
    for (const AStringList* list : {&keyNames_, &listNames_, &tableNames_})
        for (unsigned i = 0; i < list->Count(); ++i)
            (names.empty() ? names : names += ",") += (*list)[i].c_str();

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- " << header1_ << " -->\n"
        << "<!-- " << header2_ << " -->\n"
        << "<!-- DTD Section -->\n"
        << "<!DOCTYPE " << docName_ << " [\n"
        << "<!ELEMENT " << docName_ << " (" << names << ")>\n";
    for (unsigned k = 0; k < keyNames_.Count(); ++k)
        out << "<!ELEMENT " << keyNames_[k].c_str() << " (#PCDATA)>\n";
    for (unsigned l = 0; l < listNames_.Count(); ++l) {
        const std::string_view name = listNames_[l].c_str();
        out << "<!ELEMENT " << name << "_ITEM (#PCDATA)>\n"
            << "<!ATTLIST " << name << "_ITEM POS CDATA #REQUIRED>\n"
            << "<!ELEMENT " << name << " (" << name << "_ITEM*)>\n"
            << "<!ATTLIST " << name << " NITEMS CDATA #REQUIRED>\n";
    }
    for (unsigned t = 0; t < tableNames_.Count(); ++t) {
        const std::string_view name = tableNames_[t].c_str();
        const AStringList& fields = tableFields_[t];
        out << "<!ELEMENT " << name << "_REC (";
        for (unsigned f = 0; f < fields.Count(); ++f)
            out << (f ? "," : "") << fields[f].c_str();
        out << ")>\n"
            << "<!ATTLIST " << name << "_REC POS CDATA #REQUIRED>\n";
        for (unsigned f = 0; f < fields.Count(); ++f)
            out << "<!ELEMENT " << fields[f].c_str() << " (#PCDATA)>\n";
        out << "<!ELEMENT " << name << " (" << name << "_REC*)>\n"
            << "<!ATTLIST " << name << " NRECORDS CDATA #REQUIRED>\n";
    }
    out << "]>\n"
        << "<" << docName_ << ">\n"
        << "<!-- KEYS Section -->\n";
    for (unsigned k = 0; k < keyNames_.Count(); ++k) {
        const std::string_view name = keyNames_[k].c_str();
        out << "<" << name << ">";
        value("", keyValues_[k], "");
        out << "</" << name << ">\n";
    }
    out << "<!-- LISTS Section -->\n";
    for (unsigned l = 0; l < listNames_.Count(); ++l) {
        const std::string_view name = listNames_[l].c_str();
        const AStringList& items = listItems_[l];
        out << "<" << name << " NITEMS=\"" << std::to_string(items.Count()) << "\">\n";
        for (unsigned i = 0; i < items.Count(); ++i) {
            out << "<" << name << "_ITEM POS=\"" << std::to_string(i) << "\">";
            value("", items[i], "");
            out << "</" << name << "_ITEM>\n";
        }
        out << "</" << name << ">\n";
    }
    out << "<!-- TABLES Section -->\n";
    for (unsigned t = 0; t < tableNames_.Count(); ++t) {
        const std::string_view name = tableNames_[t].c_str();
        const AStringList& fields = tableFields_[t];
        const ATable& records = tableRecords_[t];
        std::vector<std::string> startTags, endTags;
        for (unsigned f = 0; f < fields.Count(); ++f) {
            startTags.push_back("<" + std::string(fields[f].c_str()) + ">");
            endTags.push_back("</" + std::string(fields[f].c_str()) + ">\n");
        }
        out << "<" << name << " NRECORDS=\"" << std::to_string(records.Count()) << "\">\n";
        for (unsigned r = 0; r < records.Count(); ++r) {
            out << "<" << name << "_REC POS=\"" << std::to_string(r) << "\">\n";
            // A record shorter than its table fails here with "[]Range".
            for (unsigned f = 0; f < fields.Count(); ++f)
                value(startTags[f], records[r][f], endTags[f]);
            out << "</" << name << "_REC>\n";
        }
        out << "</" << name << ">\n";
    }
    out << "</" << docName_ << ">\n"
        << "<!-- END of Document -->\n";
    out.Flush();
    if (!writer.Commit())
        throw EAppCfg("Save " + file, writer.Error());
}

// ---- reader --------------------------------------------------------------------------------

void AppCfg::Load(const std::string& file, std::size_t maxSize) {
    Clear();
    size_t size = 0;
    std::string why;
    std::unique_ptr<char[]> bytes = ReadWholeFile(file, 10, maxSize, size, why);
    // The described text, and why on a line of its own.
    if (!bytes)
        throw EAppCfg("Load " + file + "\n" + why);
    text_ = std::move(bytes);
    textEnd_ = std::strlen(text_.get());
    Parse();
}

std::optional<size_t> AppCfg::FindText(size_t from, std::string_view text) const {
    return Find(std::string_view(text_.get(), textEnd_), from, text);
}

// Recognises CDATA by its opening mark and then cuts by length: 9 bytes in front and 3 behind, so
// <![CDATA[abc]]> gives abc. Anything shorter than both marks together becomes empty. Other text
// is returned unchanged, with entities left undecoded.
std::string AppCfg::Unwrap(size_t begin, size_t end) const {
    std::string_view v(text_.get() + begin, end - begin);
    if (v.substr(0, kCdataOpen.size()) == kCdataOpen)
        v = v.substr(kCdataOpen.size(), v.size() >= kCdataOpen.size() + kCdataClose.size()
                                            ? v.size() - kCdataOpen.size() - kCdataClose.size()
                                            : 0);
    return std::string(v);
}

void AppCfg::Parse() {
    const std::optional<size_t> decl = FindText(0, "<?");
    // The length test makes sure that three characters follow the mark before they are compared,
    // which ignores case.
    if (!decl || *decl + 5 > textEnd_ || Upper({text_.get() + *decl + 2, 3}) != "XML")
        throw EAppCfg("XML Key Not Found");
    const std::optional<size_t> declEnd = FindText(0, "?>");
    if (!declEnd)
        throw EAppCfg("XML Key Not Found");

    const std::optional<size_t> open = FindText(0, "[");
    const std::optional<size_t> close = FindText(0, "]>");
    const std::optional<size_t> doctype = FindText(0, "<!DOCTYPE");
    const size_t doctypeLen = std::strlen("<!DOCTYPE");
    // The first '[' must come after the declaration with at least one byte between, since ?>
    // itself takes two. The name has to start before that bracket, and the first ]> has to lie
    // behind it.
    if (!open || !close || !doctype || *open < *declEnd + 3 || *doctype + doctypeLen >= *open ||
        *close < *open)
        throw EAppCfg("DTD Not Found");
    // The name is raised to capitals here but searched for exactly afterwards, so the DTD and the
    // root tags must already carry it in capitals.
    docName_ = Upper(
        TrimWhere({text_.get() + *doctype + doctypeLen, *open - *doctype - doctypeLen}, IsBlank));
    // A view into text_, not a copy; the buffer must not be replaced while Parse runs.
    const std::string_view dtd(text_.get() + *open + 1, *close - *open - 1);

    const std::optional<size_t> root = Find(dtd, 0, "<!ELEMENT " + docName_);
    if (!root)
        throw EAppCfg(NotFound(docName_));
    // The first parenthesis of the whole DTD must belong to the document's own declaration, hence
    // the check that it does not come before it.
    const std::optional<size_t> paren = Find(dtd, 0, "(");
    const std::optional<size_t> parenEnd = Find(dtd, 0, ")>");
    if (paren && *paren < *root)
        throw EAppCfg(docName_ + " Must be first in declaration");
    if (!paren || !parenEnd || *parenEnd < *paren)
        throw EAppCfg(docName_ + " List Error");
    ParseRootContent(dtd.substr(*paren + 1, *parenEnd - *paren - 1));
    // Starts behind the two characters of )>, so the document's own declaration is not read again
    // as an element.
    const std::string_view rest = dtd.substr(*parenEnd + 2);
    ParseDeclarations(rest);
    // Needs the table names that the pass before has collected, because a record declaration is
    // recognised by a table name with _REC added.
    ParseRecordFields(rest);

    const std::string start = "<" + docName_ + ">";
    const std::string end = "</" + docName_ + ">";
    const std::optional<size_t> s = FindText(0, start);
    if (!s)
        throw EAppCfg(NotFound(start));
    if (!FindText(0, end))
        throw EAppCfg(NotFound(end));
    // Searches for values start at the root tag, which keeps comments and the DTD out of them.
    content_ = *s;
    ReadKeys();
    ReadLists();
    ReadTables();
}

// Splits at commas and trims each part: "BAUD, MAPS" gives BAUD and MAPS. An empty list gives one
// empty name, which matches no declaration.
void AppCfg::ParseRootContent(std::string_view list) {
    for (;;) {
        const size_t comma = list.find(',');
        rootNames_.Push(KString(std::string(TrimWhere(list.substr(0, comma), IsBlank)).c_str()));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
}

// Moves `pos` behind the next '>' and leaves the tokens of that piece in tokens_, without the '>'
// itself. The next call replaces them, so the callers copy what they keep.
bool AppCfg::NextDeclaration(std::string_view rest, size_t& pos) {
    while (pos < rest.size() && IsBlank(static_cast<unsigned char>(rest[pos])))
        ++pos;
    if (pos >= rest.size())
        return false;
    const size_t end = rest.find('>', pos);
    // Text without a closing '>' gives no tokens, which the caller's first look rejects.
    Tokenize(end == std::string_view::npos ? std::string_view() : rest.substr(pos, end - pos));
    pos = end == std::string_view::npos ? rest.size() : end + 1;
    return true;
}

// The order of the tests lets a piece that starts with anything else stop before the later tokens
// are read.
bool AppCfg::IsElementDeclaration() const {
    return tokens_[0] == "<" && tokens_[1] == "!" && Upper(tokens_[2]) == "ELEMENT";
}

void AppCfg::ParseDeclarations(std::string_view rest) {
    size_t pos = 0;
    while (NextDeclaration(rest, pos)) {
        // Skips attribute lists and the elements that are not direct children of the document,
        // such as items, records and most fields.
        if (!IsElementDeclaration() || IndexOf(rootNames_, tokens_[3]) >= rootNames_.Count())
            continue;
        const std::string name = tokens_[3];
        // Token 4 is the parenthesis. For (#PCDATA) tokens 5 and 6 are # and PCDATA; for
        // (MAPS_ITEM*) they are MAPS_ITEM and *, so token 6 tells the kind and token 5 whose
        // children they are.
        const std::string kind = tokens_[6];
        if (Upper(kind) == "PCDATA")
            SetKey(name, "");
        else if (kind == "*" && tokens_[5] == name + "_ITEM")
            AddList(name);
        else if (kind == "*" && tokens_[5] == name + "_REC")
            AddTable(name);
        else
            throw EAppCfg(name + " Kind Error");
    }
}

void AppCfg::ParseRecordFields(std::string_view rest) {
    size_t pos = 0;
    while (NextDeclaration(rest, pos)) {
        if (!IsElementDeclaration())
            continue;
        const std::string element = tokens_[3];
        unsigned t = 0;
        while (t < tableNames_.Count() && element != tableNames_[t].c_str() + std::string("_REC"))
            ++t;
        if (t >= tableNames_.Count())
            continue;
        const std::string table = tableNames_[t].c_str();
        // Fields start at token 5, right after the parenthesis: (A,B) gives A, a comma, B and the
        // closing parenthesis, which ends the loop. An empty pair of parentheses leaves the table
        // without fields.
        for (unsigned i = 5;; ++i) {
            const std::string token = tokens_[i];
            if (token == ")")
                break;
            if (token != ",")
                AddField(table, token);
        }
    }
}

void AppCfg::ReadKeys() {
    for (unsigned k = 0; k < keyNames_.Count(); ++k) {
        const std::string name = keyNames_[k].c_str();
        const std::string start = "<" + name + ">";
        const std::string end = "</" + name + ">";
        // Takes the first match behind the root tag. Save puts the keys before the tables, so a
        // table field with the name of a key comes later and is not picked up.
        const std::optional<size_t> s = FindText(content_, start);
        if (!s)
            throw EAppCfg(NotFound(start));
        const std::optional<size_t> e = FindText(content_, end);
        if (!e)
            throw EAppCfg(NotFound(end));
        // Both searches start at the same place, so an end tag found ahead of the start tag has to
        // be refused here, or the length given to Unwrap would wrap around.
        if (*e < *s + start.size())
            throw EAppCfg(NotFound(start));
        keyValues_[k] = Unwrap(*s + start.size(), *e).c_str();
    }
}

namespace {

// How many elements of at least `minSize` bytes (their tags, which cannot overlap) fit between
// s and e: a larger count in a start tag cannot be read anyway, so no more is set aside for it.
unsigned Room(int count, size_t s, size_t e, size_t minSize) {
    if (count <= 0)
        return 0;
    // With 500 bytes between the tags and at least 50 per element, a count of 1000000 is cut to
    // 11. The extra one allows for rounding down.
    const size_t room = (e >= s ? (e - s) / minSize : 0) + 1;
    return static_cast<unsigned>(std::min(room, static_cast<size_t>(count)));
}

} // namespace

void AppCfg::ReadLists() {
    for (unsigned l = 0; l < listNames_.Count(); ++l) {
        const std::string name = listNames_[l].c_str();
        // Has no closing '>' because the count attribute follows the name in this tag.
        const std::string open = "<" + name;
        const std::string close = "</" + name + ">";
        const std::optional<size_t> s = FindText(content_, open);
        if (!s)
            throw EAppCfg(NotFound(open));
        const std::optional<size_t> e = FindText(content_, close);
        if (!e)
            throw EAppCfg(NotFound(close));
        // The first 100 bytes are enough for the start tag unless the name is very long. <MAPS
        // NITEMS="3"> gives <, MAPS, NITEMS, =, a quote and 3, which puts the count at index 5.
        Tokenize({text_.get() + *s, std::min<size_t>(100, textEnd_ - *s)});
        if (tokens_[0] != "<" || tokens_[1] != name || tokens_[2] != "NITEMS" || tokens_[3] != "=")
            throw EAppCfg(open + " Bad Param");
        const int n = StrToInt(tokens_[5]);

        const std::string itemEnd = "</" + name + "_ITEM>";
        const unsigned room =
            Room(n, *s, *e, open.size() + std::strlen("_ITEM POS=\"0\">") + itemEnd.size());
        AStringList& items = listItems_[l];
        // Creates the slots up front so that the loop below can assign by index. A count too large
        // for the text meets a missing or misplaced tag before the index reaches `room`.
        items = AStringList(room, 5);
        for (unsigned i = 0; i < room; ++i)
            items.Push(KString());
        // Moves past each item once it is read, so the items must appear in the order of their
        // numbers.
        size_t cursor = *s;
        for (int i = 0; i < n; ++i) {
            const std::string itemStart = open + "_ITEM POS=\"" + std::to_string(i) + "\">";
            const std::optional<size_t> is = FindText(cursor, itemStart);
            if (!is)
                throw EAppCfg(NotFound(itemStart));
            // An item behind the list's end tag does not belong to it; this is how a count higher
            // than the real number can show up.
            if (*is > *e)
                throw EAppCfg("5z1 Bad Pointer");
            // Searched from the cursor, not from the item's start tag, so an end tag standing
            // before the start is found first and refused below.
            const std::optional<size_t> ie = FindText(cursor, itemEnd);
            if (!ie)
                throw EAppCfg(NotFound(itemEnd));
            if (*ie > *e)
                throw EAppCfg("5z2 Bad Pointer");
            if (*ie < *is + itemStart.size())
                throw EAppCfg(NotFound(itemStart));
            items[static_cast<unsigned>(i)] = Unwrap(*is + itemStart.size(), *ie).c_str();
            cursor = *ie + itemEnd.size();
        }
    }
}

void AppCfg::ReadTables() {
    for (unsigned t = 0; t < tableNames_.Count(); ++t) {
        const std::string name = tableNames_[t].c_str();
        const std::string open = "<" + name;
        const std::string close = "</" + name + ">";
        const std::optional<size_t> s = FindText(content_, open);
        if (!s)
            throw EAppCfg(NotFound(open));
        const std::optional<size_t> e = FindText(content_, close);
        if (!e)
            throw EAppCfg(NotFound(close));
        Tokenize({text_.get() + *s, std::min<size_t>(100, textEnd_ - *s)});
        if (tokens_[0] != "<" || tokens_[1] != name || tokens_[2] != "NRECORDS" ||
            tokens_[3] != "=")
            throw EAppCfg(open + " Bad Param");
        const int n = StrToInt(tokens_[5]);

        const AStringList& fields = tableFields_[t];
        const unsigned fieldCount = fields.Count();
        std::vector<std::string> fieldStart, fieldEnd;
        for (unsigned f = 0; f < fieldCount; ++f) {
            fieldStart.push_back("<" + std::string(fields[f].c_str()) + ">");
            fieldEnd.push_back("</" + std::string(fields[f].c_str()) + ">");
        }
        const std::string recordEnd = "</" + name + "_REC>";
        // The smallest record has all its tags and empty values. Counting the field tags as well
        // gives a tighter estimate for wide tables, and so less memory for a false count.
        size_t recordSize = open.size() + std::strlen("_REC POS=\"0\">") + recordEnd.size();
        for (unsigned f = 0; f < fieldCount; ++f)
            recordSize += fieldStart[f].size() + fieldEnd[f].size();
        const unsigned room = Room(n, *s, *e, recordSize);
        ATable& records = tableRecords_[t];
        records = ATable(room, 5);
        {
            // Each slot starts as a record with one empty string per field, so the loop below can
            // assign by field index too.
            AStringList empty(fieldCount, 5);
            for (unsigned f = 0; f < fieldCount; ++f)
                empty.Push(KString());
            for (unsigned r = 0; r < room; ++r)
                records.Push(empty);
        }
        size_t cursor = *s;
        for (int r = 0; r < n; ++r) {
            const std::string recordStart = open + "_REC POS=\"" + std::to_string(r) + "\">";
            const std::optional<size_t> rs = FindText(cursor, recordStart);
            if (!rs)
                throw EAppCfg(NotFound(recordStart));
            if (*rs > *e)
                throw EAppCfg("6z1 Bad Pointer");
            const std::optional<size_t> re = FindText(cursor, recordEnd);
            if (!re)
                throw EAppCfg(NotFound(recordEnd));
            if (*re > *e)
                throw EAppCfg("6z2 Bad Pointer");
            if (*re < *rs + recordStart.size())
                throw EAppCfg(NotFound(recordStart));
            // A reference into the table: values go straight into the prepared record, and no
            // record is added while it is held.
            AStringList& record = records[static_cast<unsigned>(r)];
            for (unsigned f = 0; f < fieldCount; ++f) {
                // Each field is searched from the start of the record, so the fields may stand in
                // another order than in the DTD, but each one must be there.
                const std::optional<size_t> fs = FindText(*rs, fieldStart[f]);
                if (!fs)
                    throw EAppCfg(NotFound(fieldStart[f]));
                // Without this test a field missing here would be taken from a later record.
                if (*fs > *re)
                    throw EAppCfg("6r1 Bad Pointer");
                const std::optional<size_t> fe = FindText(*rs, fieldEnd[f]);
                if (!fe)
                    throw EAppCfg(NotFound(fieldEnd[f]));
                if (*fe > *re)
                    throw EAppCfg("6r2 Bad Pointer");
                if (*fe < *fs + fieldStart[f].size())
                    throw EAppCfg(NotFound(fieldStart[f]));
                record[f] = Unwrap(*fs + fieldStart[f].size(), *fe).c_str();
            }
            cursor = *re + recordEnd.size();
        }
    }
}

void AppCfg::Tokenize(std::string_view text) {
    // tokens_ holds the result of the latest call alone.
    while (tokens_.Count() > 0)
        tokens_.Pop();
    text = TrimWhere(text, IsBlank);
    const size_t n = text.size();
    // Gives 0 beyond the end, which is neither digit, letter nor token, so the code may look one
    // character ahead without a test of its own.
    auto at = [&](size_t i) { return i < n ? static_cast<unsigned char>(text[i]) : 0u; };
    // The character that ends a name or a number is a token of its own or dropped.
    auto ending = [&](size_t& i) {
        if (i < n && IsSingleToken(at(i)))
            tokens_.Push(std::string(1, text[i]));
        ++i;
    };
    size_t i = 0;
    while (i < n) {
        const unsigned char c = at(i);
        const size_t start = i;
        // A name takes letters, digits and underscores, so MAPS_ITEM stays one token.
        if (IsLetter(c)) {
            while (i < n && (IsLetter(at(i)) || IsDigit(at(i)) || at(i) == '_'))
                ++i;
            tokens_.Push(std::string(text.substr(start, i - start)));
            ending(i);
        } else if (IsDigit(c) || (c == '-' && (IsDigit(at(i + 1)) || at(i + 1) == '.')) ||
                   (c == '.' && IsDigit(at(i + 1)))) {
            bool point = false, exponent = false;
            if (c == '-')
                ++i;
            // Accepts one point, and that before the exponent: 1.5e-3 is one token, while 1.2.3
            // breaks into 1.2, a point and 3. A sign is taken in front or right after the e.
            while (i < n) {
                const unsigned char d = at(i);
                if (IsDigit(d)) {
                    ++i;
                } else if (d == '.' && !point && !exponent) {
                    point = true;
                    ++i;
                } else if (d == 'e') {
                    exponent = true;
                    ++i;
                    if (at(i) == '+' || at(i) == '-')
                        ++i;
                } else {
                    break;
                }
            }
            tokens_.Push(std::string(text.substr(start, i - start)));
            ending(i);
        } else {
            if (IsSingleToken(c))
                tokens_.Push(std::string(1, text[i]));
            ++i;
        }
    }
}

} // namespace console
