/*
 * Checks how a configuration document in memory accepts names, stores keys, lists, tables and
 * records, and reports errors by their exact text. The tests run AppCfg calls inside Raised, which
 * hands back the exception's message or "(none)", and compare the whole document as one line
 * through Dump, so a refused call that still altered something shows up. Names are trimmed before
 * they are judged and matched with case. The document's own errors arrive as EAppCfg, an index out
 * of range as EKStack.
 */
#include "console/config/Appcfg.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace console;
using namespace platform;

// One name rule, tried through five operations. The name is trimmed first; it is invalid when
// nothing is left or when it reads CDATA, and has bad characters unless it is a capital letter
// followed by capitals, digits or underscores. So " 1ST " is refused as "1ST", because the message
// quotes the trimmed name.
TEST(AppCfgNames, NameRuleOfEveryCreatingOperation) {
    struct Case {
        const char* kind; // key, list, table, field, document
        const char* name;
        const char* expected; // "(none)", or the message
    };
    const Case cases[] = {
        {"key", "  VERSION \t", "(none)"},
        {"key", "A_1", "(none)"},
        {"key", "version", "Bad Chars in Key: version"},
        {"key", " 1ST ", "Bad Chars in Key: 1ST"},
        {"key", "_A", "Bad Chars in Key: _A"},
        {"key", "A-B", "Bad Chars in Key: A-B"},
        {"key", "A B", "Bad Chars in Key: A B"},
        {"key", "\xC4", "Bad Chars in Key: \xC4"},
        {"key", "CDATA", "Invalid Key"},
        {"key", " CDATA\n", "Invalid Key"},
        {"key", "", "Invalid Key"},
        {"key", " \t\r\n", "Invalid Key"},
        {"list", "Colors", "Bad Chars in Key: Colors"},
        {"list", "CDATA", "Invalid Key"},
        {"list", " COLORS ", "(none)"},
        {"table", "9T", "Bad Chars in Key: 9T"},
        {"table", "", "Invalid Key"},
        {"field", "name", "Bad Chars in Field: name"},
        {"field", "CDATA", "Invalid Field"},
        {"field", "  ", "Invalid Field"},
        {"field", " NAME_2 ", "(none)"},
        {"document", "doc", "Bad Chars in name: doc"},
        {"document", "CDATA", "Invalid Name"},
        {"document", "", "Invalid Name"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // Each case starts from a document holding just the table T, which the field cases need,
        // so one dump text serves for every refusal.
        AppCfg doc;
        doc.AddTable("T");
        const std::string kind = c.kind;
        const std::string error = Raised<EAppCfg>([&] {
            if (kind == "key")
                doc.SetKey(c.name, "v");
            else if (kind == "list")
                doc.AddList(c.name);
            else if (kind == "table")
                doc.AddTable(c.name);
            else if (kind == "field")
                doc.AddField("T", c.name);
            else
                doc.Save(folder / "doc.cfg", c.name, false);
        });
        EXPECT_EQ(error, c.expected) << kind << " '" << c.name << "'";
        if (error != "(none)") {
            // A refused name changes nothing and, for Save, creates no file.
            EXPECT_EQ(Dump(doc), "D=|T T()") << kind << " '" << c.name << "'";
            EXPECT_TRUE(folder.Entries().empty()) << kind << " '" << c.name << "'";
        }
    }
}

// Setting a key a second time replaces its value and adds no second entry, unlike AddList and
// AddTable, which refuse a repeated name.
TEST(AppCfgKeys, TrimmedNamesAndExactLookup) {
    AppCfg doc;
    doc.SetKey("  VERSION  ", "3.0");
    EXPECT_TRUE(doc.KeyExists("VERSION"));
    EXPECT_EQ(doc.GetKey(" VERSION"), "3.0");
    doc.SetKey("VERSION", "3.1");
    doc.SetKey("COMPANY", "");
    EXPECT_EQ(Dump(doc), "D=|K VERSION=3.1|K COMPANY=");
    EXPECT_FALSE(doc.KeyExists("version"));
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.GetKey(" version "); }), "Key Not Found: version");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.GetKey("  "); }), "Invalid Key");
    // A blank name is an error even for this query; false is kept for a well-formed or merely
    // unknown name such as "version".
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.KeyExists(""); }), "Invalid Key");
}

// Keys, lists and tables each have their own set of names, so X can be all three. Uniqueness is
// tested on the trimmed name, which is why " X" collides with X.
TEST(AppCfgKeys, KindsShareNamesButNotWithinAKind) {
    AppCfg doc;
    doc.SetKey("X", "1");
    doc.AddList("X");
    doc.AddTable("X");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.AddList(" X"); }), "Duplicate Key: X");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.AddTable("X "); }), "Duplicate Key: X");
    doc.AddField("X", "F");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.AddField("X", " F "); }), "Duplicate Field: F");
    EXPECT_EQ(Dump(doc), "D=|K X=1|L X[]|T X(F)");
    EXPECT_TRUE(doc.TableExists(" X "));
    EXPECT_FALSE(doc.TableExists("x"));
}

TEST(AppCfgTables, RecordsAndTheOrderOfChecks) {
    AppCfg doc;
    doc.AddTable("T");
    doc.AddField("T", "A");
    EXPECT_EQ(doc.RecordCount("T"), 0u);
    doc.AddRecord("T");
    doc.AddField("T", "B"); // record 0 keeps one value
    doc.AddRecord("T");
    doc.SetField("T", "B", "b1", 1);
    doc.SetField(" T ", " A ", "a1", 1);
    // In the dump of record 0, the nothing before the comma is the empty value of A, and "!" marks
    // B, for which that record has no value at all.
    EXPECT_EQ(Dump(doc), "D=|T T(A,B){,!}{a1,b1}");

    struct Case {
        const char* table;
        const char* field;
        unsigned record;
        const char* expected;
    };
    // Each row breaks one more rule than the check that answers it, which pins the order: form of
    // the table name, form of the field name, table exists, field exists, record in range. For
    // example T, Z, 9 reports the field although record 9 is missing too.
    const Case cases[] = {
        {"", "", 0, "Invalid Key"},
        {"X", "", 0, "Invalid Field"},
        {"X", "Z", 0, "Key Not Found: X"},
        {"T", "Z", 9, "Field Not Found: Z"},
        {"t", "A", 0, "Key Not Found: t"},
        {"T", "a", 0, "Field Not Found: a"},
        {"T", "A", 2, "[]Range"},
        {"T", "B", 0, "[]Range"},
        {"T", "A", 0, ""},
        {"T", "A", 1, "a1"},
    };
    for (const Case& c : cases) {
        std::string got;
        std::string error =
            Raised<EAppCfg>([&] { got = doc.GetField(c.table, c.field, c.record); });
        // A text starting with "(other" means that something else than EAppCfg was thrown. The
        // call is then repeated to catch the EKStack message of a bad index.
        if (error.rfind("(other", 0) == 0)
            error = Raised<EKStack>([&] { doc.GetField(c.table, c.field, c.record); });
        EXPECT_EQ(error == "(none)" ? got : error, c.expected)
            << c.table << "." << c.field << "[" << c.record << "]";
        if (error == "(none)")
            continue;
        // SetField checks the same way and in the same order.
        std::string setError =
            Raised<EAppCfg>([&] { doc.SetField(c.table, c.field, "v", c.record); });
        if (setError.rfind("(other", 0) == 0)
            setError = Raised<EKStack>([&] { doc.SetField(c.table, c.field, "v", c.record); });
        EXPECT_EQ(setError, error) << c.table << "." << c.field << "[" << c.record << "]";
    }

    // AddField judges both names before it looks for the table: X does not exist, yet "bad" is
    // reported first, and only the well-formed C gets as far as the missing table.
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.AddField("", "bad"); }), "Invalid Key");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.AddField("X", "bad"); }), "Bad Chars in Field: bad");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.AddField("X", "C"); }), "Key Not Found: X");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.AddRecord("X"); }), "Key Not Found: X");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.RecordCount(" "); }), "Invalid Key");
    EXPECT_EQ(doc.TableName(0), "T");
    EXPECT_EQ(Raised<EKStack>([&] { doc.TableName(1); }), "[]Range");
    EXPECT_EQ(Raised<EKStack>([] { AppCfg().TableName(0); }), "[]Range");
}

TEST(AppCfgTables, ManyRecordsKeepTheirValues) {
    AppCfg doc;
    doc.AddTable("T");
    doc.AddField("T", "N");
    for (unsigned r = 0; r < 5000; ++r) {
        doc.AddRecord("T");
        doc.SetField("T", "N", std::to_string(r), r);
    }
    ASSERT_EQ(doc.RecordCount("T"), 5000u);
    // Reads back eleven records, 0, 499 and so on to 4990, after all the growth is over, so values
    // lost while the table grew would be noticed.
    for (unsigned r = 0; r < 5000; r += 499)
        EXPECT_EQ(doc.GetField("T", "N", r), std::to_string(r));
}

TEST(AppCfgDocument, ClearLoadOfMissingFileAndDocumentName) {
    TempFolder folder;
    AppCfg doc;
    doc.SetKey("K", "v");
    doc.AddList("L");
    doc.AddTable("T");
    doc.Save(folder / "a.cfg", " DOC ", false);
    EXPECT_EQ(doc.DocumentName(), "DOC");
    // A file that cannot be created still leaves the new document name.
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.Save(folder / "no/such/b.cfg", "OTHER", false); }),
              "Save " + folder / "no/such/b.cfg");
    EXPECT_EQ(doc.DocumentName(), "OTHER");

    // Load empties the document before it opens the file. After the failure the key, list, table
    // and even the name OTHER are gone, so a caller cannot fall back on the former contents.
    const std::string missing = folder / "missing.cfg";
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.Load(missing); }),
              "Load " + missing + "\nNo such file or directory");
    EXPECT_EQ(Dump(doc), "D=");
    EXPECT_EQ(Raised<EAppCfg>([&] { doc.Load(folder.Path()); }),
              "Load " + folder.Path() + "\nit is a folder");
}
