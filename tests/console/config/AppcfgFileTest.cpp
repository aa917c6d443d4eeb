/*
 * Tests how AppCfg writes documents to XML files and reads them back. A worked example fixes the
 * exact bytes of a save; altered copies of it and small handwritten texts then fix what the reader
 * accepts and which error it raises. Loaded content is turned into one line of text by Dump, and
 * LoadOutcome puts errors in the same form, so a case compares a single string. Further tests save
 * documents built in memory, check them with xmllint, and make saves fail to see that the old file
 * survives.
 */
#include "console/config/Appcfg.h"

#include "platform/Convert.h"

#include "Documents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// The notation used for expected content below: D is the document name, K a key, L a list with its
// items in brackets, and T a table with its fields in parentheses and one pair of braces per
// record.
const std::string kSampleDump =
    "D=DOCSAMPLE|K VERSION=3.0|L COLORS[RED,GREEN]|T CHANNELS(CODE,NAME){0,Speed}{1,Throttle}";

// The worked example; `{` and `}` mark where CDATA wrapping goes.
std::string SampleText(bool cdata, bool headers) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- Ostrel Prax Configuration File -->\n"
                       "<!-- Do Not Modify This File !! -->\n"
                       "<!-- DTD Section -->\n"
                       "<!DOCTYPE DOCSAMPLE [\n"
                       "<!ELEMENT DOCSAMPLE (VERSION,COLORS,CHANNELS)>\n"
                       "<!ELEMENT VERSION (#PCDATA)>\n"
                       "<!ELEMENT COLORS_ITEM (#PCDATA)>\n"
                       "<!ATTLIST COLORS_ITEM POS CDATA #REQUIRED>\n"
                       "<!ELEMENT COLORS (COLORS_ITEM*)>\n"
                       "<!ATTLIST COLORS NITEMS CDATA #REQUIRED>\n"
                       "<!ELEMENT CHANNELS_REC (CODE,NAME)>\n"
                       "<!ATTLIST CHANNELS_REC POS CDATA #REQUIRED>\n"
                       "<!ELEMENT CODE (#PCDATA)>\n"
                       "<!ELEMENT NAME (#PCDATA)>\n"
                       "<!ELEMENT CHANNELS (CHANNELS_REC*)>\n"
                       "<!ATTLIST CHANNELS NRECORDS CDATA #REQUIRED>\n"
                       "]>\n"
                       "<DOCSAMPLE>\n"
                       "<!-- KEYS Section -->\n"
                       "<VERSION>{3.0}</VERSION>\n"
                       "<!-- LISTS Section -->\n"
                       "<COLORS NITEMS=\"2\">\n"
                       "<COLORS_ITEM POS=\"0\">{RED}</COLORS_ITEM>\n"
                       "<COLORS_ITEM POS=\"1\">{GREEN}</COLORS_ITEM>\n"
                       "</COLORS>\n"
                       "<!-- TABLES Section -->\n"
                       "<CHANNELS NRECORDS=\"2\">\n"
                       "<CHANNELS_REC POS=\"0\">\n"
                       "<CODE>{0}</CODE>\n"
                       "<NAME>{Speed}</NAME>\n"
                       "</CHANNELS_REC>\n"
                       "<CHANNELS_REC POS=\"1\">\n"
                       "<CODE>{1}</CODE>\n"
                       "<NAME>{Throttle}</NAME>\n"
                       "</CHANNELS_REC>\n"
                       "</CHANNELS>\n"
                       "</DOCSAMPLE>\n"
                       "<!-- END of Document -->\n";
    std::string out;
    for (char c : text) {
        // With CDATA, the marked value 3.0 is written inside a CDATA section; without it the marks
        // simply vanish. This works because the text uses braces for nothing else.
        if (c == '{')
            out += cdata ? "<![CDATA[" : "";
        else if (c == '}')
            out += cdata ? "]]>" : "";
        else
            out += c;
    }
    if (!headers) {
        // Only the words are removed. The comment marks and the two spaces around the words stay,
        // which is how an empty header is saved.
        for (const char* header : {"Ostrel Prax Configuration File", "Do Not Modify This File !!"})
            out.replace(out.find(header), std::string(header).size(), "");
    }
    return out;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. Several cases insert text that contains the
    // pattern itself, such as adding a line after NRECORDS CDATA #REQUIRED, and would otherwise
    // repeat without end. The pattern must not be empty.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Loads a file and tells what came of it: the content, or the error with its kind.
std::string LoadOutcome(AppCfg& doc, const std::string& file) {
    // An EAppCfg message is returned bare, while the other two kinds get their class name in
    // front, so a case also fixes the type of the exception. Any further type passes through and
    // fails the test.
    try {
        doc.Load(file);
        return Dump(doc);
    } catch (const EAppCfg& e) {
        return e.what();
    } catch (const EKStack& e) {
        return std::string("EKStack ") + e.what();
    } catch (const EConvertError& e) {
        return std::string("EConvertError ") + e.what();
    }
}

// Uses a new folder and a new document each time, so nothing carries over from one case to the
// next.
std::string LoadText(const std::string& bytes) {
    TempFolder folder;
    WriteWholeFile(folder / "doc.cfg", bytes);
    AppCfg doc;
    return LoadOutcome(doc, folder / "doc.cfg");
}

// xmllint's verdict on a file against its own DTD: empty when it is valid.
std::string XmlLint(const std::string& file) {
    // The exit status is echoed after xmllint's own output, so both arrive through one pipe. A
    // valid file gives exactly "rc=0" and a line end; a mere warning is already enough to return
    // the text as a failure.
    const std::string command = "xmllint --valid --noout '" + file + "' 2>&1; echo rc=$?";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    std::string out;
    std::array<char, 4096> chunk{};
    // Reads until fread returns 0, since the output may be longer than one chunk.
    while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
        out.append(chunk.data(), n);
    ::pclose(pipe);
    return out == "rc=0\n" ? "" : out;
}

} // namespace

TEST(AppCfgFile, WorkedExampleByteForByteAndBack) {
    // Both forms must give the same content when loaded, although their bytes differ.
    for (const bool cdata : {true, false}) {
        TempFolder folder;
        const std::string file = folder / "sample.cfg";
        AppCfg doc;
        BuildSample(doc);
        doc.Save(file, "DOCSAMPLE", cdata);
        EXPECT_EQ(ReadWholeFile(file), SampleText(cdata, true)) << "cdata " << cdata;
        EXPECT_EQ(XmlLint(file), "") << "cdata " << cdata;

        AppCfg loaded;
        loaded.Load(file);
        EXPECT_EQ(Dump(loaded), kSampleDump);
        // A loaded document has empty header texts; its content writes the same bytes.
        loaded.Save(file, loaded.DocumentName(), cdata);
        EXPECT_EQ(ReadWholeFile(file), SampleText(cdata, false)) << "cdata " << cdata;
        // The declaration line is 38 characters and a line end, so the two emptied comments must
        // begin at offset 39, directly after it.
        EXPECT_EQ(ReadWholeFile(file).find("<!--  -->\n<!--  -->\n"), 39u);
        // Nothing but the target is left in the folder, so a save cleans up after itself even when
        // it replaces an existing file.
        EXPECT_EQ(folder.Entries(), std::set<std::string>{"sample.cfg"});
    }
}

// Each case makes one kind of edit to the plain worked example and loads the result. An expected
// value equal to kSampleDump means that the edit makes no difference to the reader.
TEST(AppCfgFile, ReaderOnVariantsOfTheWorkedExample) {
    struct Case {
        // A short pattern can hit both the DTD and the body: VERSION changes the root's list, the
        // declaration and both tags. Longer patterns tie the edit to one place.
        const char* from; // replaced everywhere in the plain worked example
        // A std::string because one replacement begins with a null character. Its length, 13, is
        // that character plus the 12 of the end tag; as a plain C string it would be empty. The
        // reader does not find an end tag behind the null.
        std::string to;
        // Numbered pointer errors mean that a tag was found, but too far on. Without the first
        // record's NAME, the search reaches the NAME of the second record, beyond the end of the
        // first: 6r1. Without the second record's NAME, no tag is left to find, so the message is
        // a plain Not Found. Likewise 6r2 is an end tag beyond the record, and 5z and 6z are items
        // and records that cross the end of their list or table.
        std::string expected;
    };
    // Both records are complete but in reverse order. Records are looked up by position in rising
    // order within the table, so the reader passes POS 1 while looking for 0, and then fails.
    // Fields inside a record may change places.
    const std::string recordsSwapped =
        "<CHANNELS_REC POS=\"1\">\n<CODE>1</CODE>\n<NAME>Throttle</NAME>\n</CHANNELS_REC>\n"
        "<CHANNELS_REC "
        "POS=\"0\">\n<CODE>0</CODE>\n<NAME>Speed</NAME>\n</CHANNELS_REC>\n</CHANNELS>";
    // Three rules run through the cases. Markup keywords ignore case, and the name after DOCTYPE
    // is turned to capitals, so lower case there loads; lower case in the root's declaration too
    // gives DOCSAMPLE Not Found. Item and record tags must match to the letter, so a space before
    // the equals sign in POS loses the item. Counts rule: items beyond NITEMS are ignored, and a
    // count of 2000000000 fails at the first absent item, number 2. For NITEMS=[2] the token in
    // the count's place is the closing bracket of the tag, which the message then quotes.
    const Case cases[] = {
        // declaration and DTD bounds
        {"<?xml", "<?XML", kSampleDump},
        {"<?xml", "<!xml", "XML Key Not Found"},
        {"<?xml version", "<?xm version", "XML Key Not Found"},
        {"\"UTF-8\"?>", "\"UTF-8\">", "XML Key Not Found"},
        {"DOCSAMPLE [", "DOCSAMPLE ", "DTD Not Found"},
        {"]>\n<DOCSAMPLE>", "]\n<DOCSAMPLE>", "DTD Not Found"},
        {"<!DOCTYPE DOCSAMPLE [", "<!DOCTYPE[", "DTD Not Found"},
        {"<!-- Ostrel", "<!-- ]> Ostrel", "DTD Not Found"},
        {"?>\n", "?>", kSampleDump},
        // document name and root declaration
        {"<!DOCTYPE DOCSAMPLE", "<!DOCTYPE \t docsample", kSampleDump},
        {"DOCSAMPLE", "docsample", "DOCSAMPLE Not Found"},
        {"<!ELEMENT DOCSAMPLE (VERSION,COLORS,CHANNELS)>\n<!ELEMENT VERSION (#PCDATA)>",
         "<!ELEMENT VERSION (#PCDATA)>\n<!ELEMENT DOCSAMPLE (VERSION,COLORS,CHANNELS)>",
         "DOCSAMPLE Must be first in declaration"},
        {"DOCSAMPLE (VERSION,COLORS,CHANNELS)>", "DOCSAMPLE VERSION,COLORS,CHANNELS)>",
         "DOCSAMPLE List Error"},
        {"(VERSION,COLORS,CHANNELS)", "( VERSION , COLORS ,\tCHANNELS)", kSampleDump},
        {"(VERSION,COLORS,CHANNELS)", "(VERSION,COLORS)",
         "D=DOCSAMPLE|K VERSION=3.0|L COLORS[RED,GREEN]"},
        // declarations
        {"(#PCDATA)>\n<!ELEMENT COLORS_ITEM", "(#CDATA)>\n<!ELEMENT COLORS_ITEM",
         "VERSION Kind Error"},
        {"<!ELEMENT VERSION (#PCDATA)>", "<!element VERSION (#pcdata)>", kSampleDump},
        {"VERSION", "Version", "Bad Chars in Key: Version"},
        {"NAME", "N-AME", "Bad Chars in Field: -"},
        {"<!ELEMENT VERSION (#PCDATA)>", "<!ELEMENT VERSION>", "EKStack []Range"},
        {"<!ATTLIST COLORS_ITEM POS CDATA #REQUIRED>", "<>", "EKStack []Range"},
        {"NRECORDS CDATA #REQUIRED>\n", "NRECORDS CDATA #REQUIRED>\nxyz\n", "EKStack []Range"},
        {"NRECORDS CDATA #REQUIRED>\n", "NRECORDS CDATA #REQUIRED>\n \t\n", kSampleDump},
        {"(CODE,NAME)>", "(CODE,NAME>", "EKStack []Range"},
        {"(CODE,NAME)>", "(CODE,CODE)>", "Duplicate Field: CODE"},
        {"(CODE,NAME)>", "(NAME,CODE)>",
         "D=DOCSAMPLE|K VERSION=3.0|L COLORS[RED,GREEN]|T CHANNELS(NAME,CODE){Speed,0}"
         "{Throttle,1}"},
        // root element and keys
        {"<DOCSAMPLE>\n", "", "<DOCSAMPLE> Not Found"},
        {"</DOCSAMPLE>", "", "</DOCSAMPLE> Not Found"},
        {"</DOCSAMPLE>", std::string("\0</DOCSAMPLE>", 13), "</DOCSAMPLE> Not Found"},
        {"<VERSION>3.0</VERSION>\n", "", "<VERSION> Not Found"},
        {"3.0</VERSION>", "3.0", "</VERSION> Not Found"},
        {"<VERSION>3.0</VERSION>", "</VERSION>3.0<VERSION>", "<VERSION> Not Found"},
        {"<VERSION>3.0</VERSION>\n<!-- LISTS Section -->",
         "<!-- LISTS Section -->\n<VERSION>3.0</VERSION>", kSampleDump},
        {"<VERSION>3.0</VERSION>", "<VERSION> 3.0\n</VERSION>",
         "D=DOCSAMPLE|K VERSION= 3.0\n|L COLORS[RED,GREEN]|T CHANNELS(CODE,NAME){0,Speed}"
         "{1,Throttle}"},
        {"<VERSION>3.0</VERSION>", "<VERSION><![CDATA[3</VERSION>",
         "D=DOCSAMPLE|K VERSION=|L COLORS[RED,GREEN]|T CHANNELS(CODE,NAME){0,Speed}"
         "{1,Throttle}"},
        {"\">RED<", "\"><![CDATA[RED]]><", kSampleDump},
        // lists
        {"<COLORS NITEMS=\"2\">", "<COLORS  NITEMS =\t\"2\" >", kSampleDump},
        {"<COLORS NITEMS=\"2\">", "<COLORS ITEMS=\"2\">", "<COLORS Bad Param"},
        {"NITEMS=\"2\"", "NITEMS=\"two\"", "EConvertError 'two' is not a valid integer value"},
        {"NITEMS=\"2\"", "NITEMS=\"2.0\"", "EConvertError '2.0' is not a valid integer value"},
        {"NITEMS=\"2\"", "NITEMS=\"2000000000\"", "<COLORS_ITEM POS=\"2\"> Not Found"},
        {"NITEMS=\"2\"", "NITEMS=\"1\"",
         "D=DOCSAMPLE|K VERSION=3.0|L COLORS[RED]|T CHANNELS(CODE,NAME){0,Speed}{1,Throttle}"},
        // tokens of a start tag: token 5 is the count, token 4 is not looked at
        {"NITEMS=\"2\"", "NITEMS='2'", kSampleDump},
        {"NITEMS=\"2\"", "NITEMS=\"02\"", kSampleDump},
        {"NITEMS=\"2\"", "NITEMS=\"2E1\"", kSampleDump},
        {"NITEMS=\"2\"", "NITEMS=\"+2\"", "EConvertError '+' is not a valid integer value"},
        {"NITEMS=\"2\"", "NITEMS=\"2e+\"", "EConvertError '2e+' is not a valid integer value"},
        {"NITEMS=\"2\"", "NITEMS=\"-.\"", "EConvertError '-.' is not a valid integer value"},
        {"NITEMS=\"2\"", "NITEMS=x2\"", "EConvertError '\"' is not a valid integer value"},
        {"NITEMS=\"2\"", "NITEMS=[2]", "EConvertError '>' is not a valid integer value"},
        {"NITEMS=\"2\"", "NITEMS=\"\xA7\"", "EConvertError '\xA7' is not a valid integer value"},
        {"<!ELEMENT VERSION (#PCDATA)>", "<! ELEMENT\tVERSION(#PCDATA )>", kSampleDump},
        {"(COLORS_ITEM*)", "( COLORS_ITEM *)", kSampleDump},
        {"(COLORS_ITEM*)", "(COLORS_ITEM+)", "COLORS Kind Error"},
        {"(COLORS_ITEM*)", "(COLORS_REC*)", "<COLORS Bad Param"},
        {"<COLORS_ITEM POS=\"0\">", "<COLORS_ITEM POS = \"0\">",
         "<COLORS_ITEM POS=\"0\"> Not Found"},
        {"<COLORS_ITEM POS=\"0\">RED</COLORS_ITEM>\n<COLORS_ITEM POS=\"1\">GREEN</COLORS_ITEM>",
         "<COLORS_ITEM POS=\"1\">GREEN</COLORS_ITEM>\n<COLORS_ITEM POS=\"0\">RED</COLORS_ITEM>",
         "<COLORS_ITEM POS=\"0\"> Not Found"},
        {"<COLORS_ITEM POS=\"0\">RED</COLORS_ITEM>\n", "", "<COLORS_ITEM POS=\"0\"> Not Found"},
        {"GREEN</COLORS_ITEM>\n</COLORS>",
         "GREEN</COLORS_ITEM>\n</COLORS><COLORS_ITEM "
         "POS=\"2\">BLUE</COLORS_ITEM>",
         kSampleDump},
        {"NITEMS=\"2\"", "NITEMS=\"3\"", "<COLORS_ITEM POS=\"2\"> Not Found"},
        {"GREEN</COLORS_ITEM>\n</COLORS>",
         "GREEN</COLORS_ITEM>\n</COLORS><COLORS_ITEM POS=\"2\">BLUE</COLORS_ITEM>"
         "<!-- NITEMS=\"3\" -->",
         kSampleDump},
        {"<COLORS_ITEM POS=\"1\">GREEN</COLORS_ITEM>\n</COLORS>",
         "</COLORS>\n<COLORS_ITEM POS=\"1\">GREEN</COLORS_ITEM>", "5z1 Bad Pointer"},
        {"GREEN</COLORS_ITEM>\n</COLORS>", "GREEN\n</COLORS></COLORS_ITEM>", "5z2 Bad Pointer"},
        {"GREEN</COLORS_ITEM>", "GREEN", "</COLORS_ITEM> Not Found"},
        {"</COLORS>\n", "", "</COLORS> Not Found"},
        // tables
        {"NRECORDS=\"2\"", "NRECORDS=\"-1\"",
         "D=DOCSAMPLE|K VERSION=3.0|L COLORS[RED,GREEN]|T CHANNELS(CODE,NAME)"},
        {"<CHANNELS NRECORDS", "<CHANNELS\nNRECORDS", kSampleDump},
        {"<CHANNELS NRECORDS=\"2\">", "<CHANNELS NRECORDS\"2\">", "<CHANNELS Bad Param"},
        {"<CHANNELS_REC POS=\"0\">\n<CODE>0</CODE>\n<NAME>Speed</NAME>\n</CHANNELS_REC>\n"
         "<CHANNELS_REC POS=\"1\">\n<CODE>1</CODE>\n<NAME>Throttle</NAME>\n</CHANNELS_REC>\n"
         "</CHANNELS>",
         recordsSwapped, "<CHANNELS_REC POS=\"0\"> Not Found"},
        {"<CHANNELS_REC POS=\"1\">", "</CHANNELS>\n<CHANNELS_REC POS=\"1\">", "6z1 Bad Pointer"},
        {"</CHANNELS_REC>\n</CHANNELS>", "</CHANNELS>\n</CHANNELS_REC>", "6z2 Bad Pointer"},
        {"</CHANNELS_REC>\n</CHANNELS>", "</CHANNELS>", "</CHANNELS_REC> Not Found"},
        {"<NAME>Speed</NAME>\n", "", "6r1 Bad Pointer"},
        {"<NAME>Speed</NAME>", "<NAME>Speed", "6r2 Bad Pointer"},
        {"<NAME>Throttle</NAME>\n", "", "<NAME> Not Found"},
        {"<NAME>Throttle</NAME>", "<NAME>Throttle", "</NAME> Not Found"},
        {"<NAME>Speed</NAME>", "</NAME>Speed<NAME>", "<NAME> Not Found"},
        {"<CODE>0</CODE>\n<NAME>Speed</NAME>", "<NAME>Speed</NAME>\n<CODE>0</CODE>", kSampleDump},
        {"<NAME>Speed</NAME>", "<NAME>Sp</NAME>eed</NAME>",
         "D=DOCSAMPLE|K VERSION=3.0|L COLORS[RED,GREEN]|T CHANNELS(CODE,NAME){0,Sp}"
         "{1,Throttle}"},
        {"NRECORDS=\"2\"", "NRECORDS=\"3\"", "<CHANNELS_REC POS=\"2\"> Not Found"},
        {"NRECORDS=\"2\"", "NRECORDS=\"2147483647\"", "<CHANNELS_REC POS=\"2\"> Not Found"},
    };
    // The form without CDATA and with its header texts, so that the patterns can name values
    // directly.
    const std::string plain = SampleText(false, true);
    for (const Case& c : cases) {
        const std::string text = ReplaceAll(plain, c.from, c.to);
        // Stops at a pattern that matches nothing; such a case would load the unchanged example
        // and could pass without testing its edit.
        ASSERT_NE(text, plain) << c.from;
        EXPECT_EQ(LoadText(text), c.expected) << c.from << " -> " << c.to;
    }
}

// Complete small texts for what edits to the example cannot reach: empty and cut-off input,
// missing names, empty counts and bytes outside ASCII.
TEST(AppCfgFile, ReaderOnOtherTexts) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Everything up to the end of a DTD that declares one list, L, in root D. The cases that use
    // it need to add only the body.
    const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE D [\n<!ELEMENT D (L)>\n"
                             "<!ELEMENT L (L_ITEM*)>\n]>\n";
    // With an empty NITEMS, the token in the count's place is the closing quote, hence the
    // message. The bytes A7 and FF are not valid UTF-8 and still come back unchanged. A list of no
    // items and a list with one empty item both dump as L[], so those two cases cannot tell one
    // from the other.
    const Case cases[] = {
        {"", "XML Key Not Found"},
        {"<?", "XML Key Not Found"},
        {"<?xml?>[]>", "DTD Not Found"},
        {"<?xml?> <!DOCTYPE D []>", "D Not Found"},
        {"<?xml?> <!DOCTYPE  []>", " Not Found"},
        {"<?xml?> <!DOCTYPE D [<!ELEMENT D ()>]><D></D>", "D=D"},
        {"<?xml?> <!DOCTYPE D [<!ELEMENT D (K)><!ELEMENT K (#PCDATA)>]><D><K>v</K></D>",
         "D=D|K K=v"},
        {head + "<D>\n</L>\n</D>\n<L", "EKStack []Range"},
        {head + "<D>\n<L NITEMS=\"1\"></L>\n</D>", "<L_ITEM POS=\"0\"> Not Found"},
        {head + "<D>\n<L NITEMS=\"\"></L>\n</D>",
         "EConvertError '\"' is not a valid integer value"},
        {head + "<D>\n<L NITEMS=></L>\n</D>", "EConvertError '<' is not a valid integer value"},
        {head + "<D>\n<L NITEMS=\"0\"></L>\n</D>", "D=D|L L[]"},
        {head + "<D>\n<L NITEMS=\"1\"><L_ITEM POS=\"0\"><![CDATA[]]></L_ITEM></L>\n</D>",
         "D=D|L L[]"},
        {head + "<D>\n<L NITEMS=\"1\"><L_ITEM POS=\"0\">\xA7\xFF</L_ITEM></L>\n</D>",
         "D=D|L L[\xA7\xFF]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadText(c.text), c.expected) << c.text;
}

TEST(AppCfgFile, FailedLoadKeepsWhatWasReadBefore) {
    // The table announces three records but holds two, so loading fails late, after the key, the
    // list and two records have been read.
    const std::string text = ReplaceAll(SampleText(true, true), "NRECORDS=\"2\"", "NRECORDS=\"3\"");
    TempFolder folder;
    WriteWholeFile(folder / "doc.cfg", text);
    AppCfg doc;
    BuildSample(doc);
    // A key that is not in the file. Its absence from the dump shows that Load empties the
    // document before reading, even when it fails afterwards.
    doc.SetKey("OLD", "x");
    EXPECT_EQ(LoadOutcome(doc, folder / "doc.cfg"), "<CHANNELS_REC POS=\"2\"> Not Found");
    // The final pair of empty fields is record 2: it is added before its tag is looked for, and
    // stays when the search fails.
    EXPECT_EQ(Dump(doc), "D=DOCSAMPLE|K VERSION=3.0|L COLORS[RED,GREEN]|T CHANNELS(CODE,NAME)"
                         "{0,Speed}{1,Throttle}{,}");
}

// Saves each document in both forms and loads each of them, because the values that survive depend
// on the form.
TEST(AppCfgFile, DocumentsBuiltInMemorySavedAndLoaded) {
    struct Case {
        const char* label;
        std::function<void(AppCfg&)> build;
        const char* mustContain; // in both saved forms
        std::string plainLoad;   // outcome of loading the form without CDATA
        std::string cdataLoad;   // outcome of loading the form with CDATA
    };
    // The awkward values show how reading works. A value runs to the first end tag of its name, so
    // "a", an end tag of K and "b" load as "a" in the plain form. With CDATA the same cut leaves
    // an opened section without its end, and that reads as empty. A value that itself looks like a
    // CDATA section is unwrapped once, so it survives only if the save added a wrapping of its
    // own.
    const Case cases[] = {
        {"no content", [](AppCfg&) {},
         "<!ELEMENT D ()>\n]>\n<D>\n<!-- KEYS Section -->\n<!-- LISTS Section -->\n"
         "<!-- TABLES Section -->\n</D>\n",
         "D=D", "D=D"},
        {"empty list and table",
         [](AppCfg& d) {
             // Covers three kinds of emptiness: a list without items, a table without fields and a
             // table with a field but no records.
             d.AddList("L");
             d.AddTable("T");
             d.AddTable("U");
             d.AddField("U", "A");
         },
         "<L NITEMS=\"0\">\n</L>\n<!-- TABLES Section -->\n<T NRECORDS=\"0\">\n</T>\n"
         "<U NRECORDS=\"0\">\n</U>\n",
         "D=D|L L[]|T T()|T U(A)", "D=D|L L[]|T T()|T U(A)"},
        {"markup characters", [](AppCfg& d) { d.SetKey("K", "a<b&c%d \"e\"  "); },
         "a<b&c%d \"e\"  ", "D=D|K K=a<b&c%d \"e\"  ", "D=D|K K=a<b&c%d \"e\"  "},
        {"value that looks like CDATA", [](AppCfg& d) { d.SetKey("K", "<![CDATA[x]]>"); }, "<K>",
         "D=D|K K=x", "D=D|K K=<![CDATA[x]]>"},
        {"value holding its own end tag", [](AppCfg& d) { d.SetKey("K", "a</K>b"); }, "a</K>b",
         "D=D|K K=a", "D=D|K K="},
        {"order of keys, lists and tables",
         [](AppCfg& d) {
             // Added in mixed order and with names out of alphabetical order. Saving groups them
             // into keys, lists and tables, and keeps the order of adding within each group: B, A,
             // then L2, L1, then T2, T1.
             d.SetKey("B", "2");
             d.AddTable("T2");
             d.AddList("L2");
             d.SetKey("A", "1");
             d.AddTable("T1");
             d.AddList("L1");
         },
         "<!ELEMENT D (B,A,L2,L1,T2,T1)>", "D=D|K B=2|K A=1|L L2[]|L L1[]|T T2()|T T1()",
         "D=D|K B=2|K A=1|L L2[]|L L1[]|T T2()|T T1()"},
        {"key named like the start of a list",
         [](AppCfg& d) {
             // A list's start tag is looked for by its opening characters, so the search for LIST1
             // stops at the earlier LIST1X, which has no NITEMS. A list or table name must not be
             // the beginning of a name that comes before it in the body.
             d.SetKey("LIST1X", "v");
             d.AddList("LIST1");
         },
         "<LIST1X>", "<LIST1 Bad Param", "<LIST1 Bad Param"},
        {"table sharing its name with a key",
         [](AppCfg& d) {
             // The same search finds the key's tag first, since keys are written before tables.
             d.SetKey("T", "v");
             d.AddTable("T");
         },
         "<!ELEMENT D (T,T)>", "<T Bad Param", "<T Bad Param"},
        {"two tables sharing a field",
         [](AppCfg& d) {
             // Both tables have a field F, and it is declared once for each table. The value
             // stored is the table's own name, so a mix-up of the two would show in the dump.
             for (const char* t : {"T", "U"}) {
                 d.AddTable(t);
                 d.AddField(t, "F");
                 d.AddRecord(t);
                 d.SetField(t, "F", t, 0);
             }
         },
         "<!ELEMENT F (#PCDATA)>\n<!ELEMENT T (T_REC*)>\n<!ATTLIST T NRECORDS CDATA #REQUIRED>\n"
         "<!ELEMENT U_REC (F)>\n<!ATTLIST U_REC POS CDATA #REQUIRED>\n<!ELEMENT F (#PCDATA)>\n",
         "D=D|T T(F){T}|T U(F){U}", "D=D|T T(F){T}|T U(F){U}"},
    };
    for (const Case& c : cases) {
        for (const bool cdata : {false, true}) {
            TempFolder folder;
            const std::string file = folder / "doc.cfg";
            AppCfg doc;
            c.build(doc);
            doc.Save(file, "D", cdata);
            // The fragment is looked for in the saved bytes themselves, because a fault shared by
            // writer and reader would cancel out in the round trip.
            EXPECT_NE(ReadWholeFile(file).find(c.mustContain), std::string::npos)
                << c.label << "\n"
                << ReadWholeFile(file);
            AppCfg loaded;
            EXPECT_EQ(LoadOutcome(loaded, file), cdata ? c.cdataLoad : c.plainLoad)
                << c.label << " cdata " << cdata;
        }
    }
}

// Has an outside judge, xmllint, check the saved DTD against the saved body, then loads the file
// to confirm that the content is complete.
TEST(AppCfgFile, SavedDocumentsAreValidXml) {
    struct Case {
        const char* label;
        std::function<void(AppCfg&)> build;
        const char* name;
        bool cdata;
    };
    const Case cases[] = {
        {"worked example", BuildSample, "DOCSAMPLE", true},
        {"settings", BuildSettings, "DOCCNSCFGTABLE", true},
        {"settings without CDATA", BuildSettings, "DOCCNSCFGTABLE", false},
        {"messages", BuildMessages, "MESSAGES", true},
        {"empty list and table",
         [](AppCfg& d) {
             // An empty key value, a list without items and a table without records must still
             // satisfy the DTD written with them.
             d.SetKey("K", "");
             d.AddList("L");
             d.AddTable("T");
             d.AddField("T", "F");
         },
         "DOC", false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string file = folder / "doc.xml";
        AppCfg doc;
        c.build(doc);
        doc.Save(file, c.name, c.cdata);
        EXPECT_EQ(XmlLint(file), "") << c.label;
        AppCfg loaded;
        loaded.Load(file);
        // The name is given to Save and is not stored in doc, whose dump therefore begins with an
        // empty name. It is filled in before comparing with the loaded document, which took its
        // name from the file.
        EXPECT_EQ(Dump(loaded), ReplaceAll(Dump(doc), "D=|", std::string("D=") + c.name + "|"))
            << c.label;
    }
}

// Round trip of two larger documents, with spot checks on the first and a comparison of each
// record on the second.
TEST(AppCfgFile, SettingsAndMessagesKeepEveryRecord) {
    TempFolder folder;
    AppCfg settings;
    BuildSettings(settings);
    settings.Save(folder / "C_Cns.cfg", "DOCCNSCFGTABLE", true);
    AppCfg messages;
    BuildMessages(messages);
    messages.Save(folder / "English.dvl", "MESSAGES", true);

    AppCfg doc;
    doc.Load(folder / "C_Cns.cfg");
    // 259 records have indexes 0 to 258, so the check on 258 below reads the last one. The count
    // is asserted first because the lookups depend on it.
    ASSERT_EQ(doc.RecordCount("CNSCFGTABLE"), 259u);
    EXPECT_EQ(doc.GetField("CNSCFGTABLE", "NUMERO_POS", 1), "38400");
    EXPECT_EQ(doc.GetField("CNSCFGTABLE", "FILE_NAME", 258), "Channel_253");
    // An empty field stays in its record as an empty value.
    EXPECT_EQ(doc.GetField("CNSCFGTABLE", "NUMERO_POS", 2), "");
    EXPECT_EQ(doc.GetKey("APPLICATION"), "DRAVINA'99");

    // Loads into the same object, so the second document has to replace the first completely.
    doc.Load(folder / "English.dvl");
    ASSERT_EQ(doc.RecordCount("MSG"), 196u);
    for (unsigned i = 0; i < 196; ++i)
        EXPECT_EQ(doc.GetField("MSG", "MESS", i), messages.GetField("MSG", "MESS", i));
}

// A save that fails must leave the folder as it found it: same entries, same bytes in the old file
// and no temporary left over.
TEST(AppCfgFile, FailedSaveLeavesThePreviousFileWhole) {
    struct Case {
        const char* label;
        std::string target; // inside the folder
        std::function<void(TempFolder&)> prepare;
        std::function<void(AppCfg&)> build;
        std::string expected;
    };
    // 254 characters, just within the usual limit of 255 for a file name. The target itself can
    // therefore exist, while a longer name beside it cannot be created.
    const std::string longName = std::string(250, 'c') + ".cfg"; // its temporary name is too long
    // Returns a preparation step that writes a valid earlier file. The name is captured by value
    // because the step runs later, when the parameter is gone.
    auto previous = [](const std::string& name) {
        return [name](TempFolder& f) { WriteWholeFile(f / name, SampleText(true, true)); };
    };
    // Field B is added after the record, so the record holds one value for two fields, and saving
    // fails with an EKStack range error instead of a file error.
    auto shortRecord = [](AppCfg& d) {
        d.AddTable("T");
        d.AddField("T", "A");
        d.AddRecord("T");
        d.AddField("T", "B");
    };
    // The braces in an expected text stand for the full path, which is known only once the folder
    // exists.
    const Case cases[] = {
        {"temporary cannot be created", longName, previous(longName), BuildSample, "Save {}"},
        {"short record", "doc.cfg", previous("doc.cfg"), shortRecord, "EKStack []Range"},
        {"target is a folder", "doc.cfg",
         [](TempFolder& f) { ::mkdir((f / "doc.cfg").c_str(), 0755); }, BuildSample, "Save {}"},
        {"parent is a file", "doc.cfg/x.cfg", previous("doc.cfg"), BuildSample, "Save {}"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        c.prepare(folder);
        const std::set<std::string> entries = folder.Entries();
        // Each preparation makes exactly one entry, so the first is the old file or folder to
        // watch. For doc.cfg/x.cfg this is the parent, not the target.
        const std::string first = *entries.begin();
        const bool isFile = std::filesystem::is_regular_file(folder / first);
        const std::string before = isFile ? ReadWholeFile(folder / first) : "";
        // An old file with no content would make the later comparison nearly worthless, so it must
        // hold something.
        ASSERT_TRUE(!isFile || !before.empty()) << c.label;

        AppCfg doc;
        c.build(doc);
        const std::string file = folder / c.target;
        // When the exception is of another type, the returned text begins with "(other". The save
        // is then run again to get the EKStack message, so in that case the old file has to
        // survive two failed saves.
        std::string error = Raised<EAppCfg>([&] { doc.Save(file, "NEW", true); });
        if (error.rfind("(other", 0) == 0)
            error = "EKStack " + Raised<EKStack>([&] { doc.Save(file, "NEW", true); });
        EXPECT_EQ(error, ReplaceAll(c.expected, "{}", file)) << c.label;
        // The same set of names as before shows that no temporary file stayed behind.
        EXPECT_EQ(folder.Entries(), entries) << c.label;
        if (isFile)
            EXPECT_EQ(ReadWholeFile(folder / first), before) << c.label;
        else
            EXPECT_TRUE(std::filesystem::is_empty(folder / first)) << c.label;
    }
}
