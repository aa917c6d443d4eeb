// Malformed settings, device and message files opened by the main window: the error box the
// user sees and what the window is left with.
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/ShortMessageFile.h"

#include "console/live/BuildConsolePacket.h"
#include "console/live/PacchettoCons.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

using namespace console;
using namespace platform;

namespace {

using Icon = Dialogs::Icon;
using Answer = Dialogs::Answer;

std::string Std(const QString& text) {
    return text.toStdString();
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// One change to a good file: the first `from` after `after` becomes `to`, or every one with
// `all`.
struct Edit {
    Edit(std::string from_, std::string to_, bool all_ = false, std::string after_ = {})
        : from(std::move(from_)), to(std::move(to_)), all(all_), after(std::move(after_)) {}
    std::string from;
    std::string to;
    bool all;
    std::string after;
};

// An edit of one field of the quantity row that `name` names.
Edit QuantityField(const std::string& name, const std::string& field, const std::string& value,
                   const std::string& to) {
    return {"<" + field + "><![CDATA[" + value + "]]>", "<" + field + "><![CDATA[" + to + "]]>",
            false, "<NOME_OGGETTO><![CDATA[" + name + "]]>"};
}

// The file at `path` with its edit applied; fails the test when the edit finds nothing to change,
// so a case never runs on the unchanged file.
void ApplyEdit(const std::string& path, const Edit& edit) {
    std::string text = ReadText(path);
    const auto anchor = text.find(edit.after);
    ASSERT_NE(anchor, std::string::npos) << "\"" << edit.after << "\" is not in " << path;
    const auto at = text.find(edit.from, anchor);
    ASSERT_NE(at, std::string::npos) << "\"" << edit.from << "\" is not in " << path;
    for (auto pos = at; pos != std::string::npos;
         pos = edit.all ? text.find(edit.from, pos + edit.to.size()) : std::string::npos)
        text.replace(pos, edit.from.size(), edit.to);
    WriteText(path, text);
}

struct BadFile {
    const char* what;
    Edit edit;
    // The error box's text; empty for the conversion error of the edited count.
    std::string error;
};

class MainFormBadFilesTest : public MainFormRig {
protected:
    // Builds the window as the program's start does: an error that leaves the construction is
    // shown in the error box and ends the program. The text shown, or none when it started.
    std::optional<std::string> Start() {
        try {
            form = std::make_unique<TMainForm>();
            form->show();
            return std::nullopt;
        } catch (const std::exception& error) {
            Application::ShowError(error.what());
            return error.what();
        }
    }

    // A menu command, with the window toolkit's error box for what it raises.
    void Command(void (TMainForm::*click)()) {
        try {
            (form.get()->*click)();
        } catch (const std::exception& error) {
            Application::ShowError(error.what());
        }
    }

    void ExpectErrorBox(const std::string& text) {
        ASSERT_FALSE(dialogs.asked.empty());
        const auto& box = dialogs.asked.back();
        EXPECT_EQ(box.kind, "message");
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.icon, Icon::Error);
    }
};

// Any document: the reader's own messages and a count that is no number.
const std::vector<BadFile> kDocumentCases = {
    {"no declaration", {"<?xml", "<!xml"}, "XML Key Not Found"},
    {"no DTD", {"<!DOCTYPE", "<!DOCTYPX"}, "DTD Not Found"},
    {"count not a number", {"NRECORDS=\"", "NRECORDS=\"x"}, ""},
};

// The count edit above makes "x<n>": the conversion error names that text.
std::string CountError(const std::string& path) {
    const std::string text = ReadText(path);
    const auto at = text.find("NRECORDS=\"x") + 10;
    return "'" + text.substr(at, text.find('"', at) - at) + "' is not a valid integer value";
}

TEST_F(MainFormBadFilesTest, SettingsFileThatCannotBeLoadedEndsTheStartAfterTheErrorBox) {
    std::vector<BadFile> cases = kDocumentCases;
    // The reader looks for the next record's start after the end it found.
    cases.push_back({"record without its end",
                     {"</CNSCFGTABLE_REC>", ""},
                     "<CNSCFGTABLE_REC POS=\"1\"> Not Found"});
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = start / "C_Cns.cfg";
        std::filesystem::remove(path);
        WriteSettingsFile(device, start / "English.dvl");
        ApplyEdit(path, c.edit);
        const std::string before = ReadText(path);
        dialogs.asked.clear();

        const auto shown = Start();
        ASSERT_TRUE(shown) << "the window started";
        EXPECT_EQ(*shown, c.error.empty() ? CountError(path) : c.error);
        ExpectErrorBox(*shown);
        // Only the error box: no message-file or device dialog came before it.
        EXPECT_EQ(dialogs.asked.size(), 1u);
        // The file the user may still repair is not overwritten.
        EXPECT_EQ(ReadText(path), before);
        form.reset();
    }
}

TEST_F(MainFormBadFilesTest, SettingsWithANonNumberEndTheStartWithTheConversionError) {
    const BadFile cases[] = {
        {"baud rate", {"[38400]", "[fast]"}, "'fast' is not a valid integer value"},
        {"baud rate with a blank",
         {"[38400]", "[ 38400]"},
         "' 38400' is not a valid integer value"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(start / "C_Cns.cfg");
        WriteSettingsFile(device, start / "English.dvl");
        ApplyEdit(start / "C_Cns.cfg", c.edit);
        dialogs.asked.clear();

        const auto shown = Start();
        ASSERT_TRUE(shown) << "the window started";
        EXPECT_EQ(*shown, c.error);
        ExpectErrorBox(c.error);
        form.reset();
    }
}

TEST_F(MainFormBadFilesTest, RememberedDeviceThatCannotBeParsedEndsTheStart) {
    std::vector<BadFile> cases = kDocumentCases;
    cases.push_back({"record without a value",
                     {"<TASTO_INCR><![CDATA[1]]></TASTO_INCR>", ""},
                     "6r1 Bad Pointer"});
    cases.push_back(
        {"missing column", {"TASTO_INCR", "TASTO_INCX", true}, "Field Not Found: TASTO_INCR"});
    cases.push_back({"type not a number", QuantityField("Throttle", "TIPO_OGGETTO", "0", "zero"),
                     "'zero' is not a valid integer value"});
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = start / "CNS_DEMO0001$07.DCN";
        std::filesystem::copy_file(device, bad, std::filesystem::copy_options::overwrite_existing);
        ApplyEdit(bad, c.edit);
        WriteSettingsFile(bad, start / "English.dvl");
        dialogs.asked.clear();

        const auto shown = Start();
        ASSERT_TRUE(shown) << "the window started";
        EXPECT_EQ(*shown, c.error.empty() ? CountError(bad) : c.error);
        ExpectErrorBox(*shown);
        form.reset();
    }
}

TEST_F(MainFormBadFilesTest, BadDeviceThroughModelloShowsItsErrorAndLeavesNoPacket) {
    struct Case {
        const char* what;
        Edit edit;
        std::string error;
        // A document error comes before the device is taken: the packet and viewer of the
        // device loaded before stay; a packet error leaves none.
        bool keepsOldPacket;
    };
    const Case cases[] = {
        {"no declaration", {"<?xml", "<!xml"}, "XML Key Not Found", true},
        {"no DTD", {"<!DOCTYPE", "<!DOCTYPX"}, "DTD Not Found", true},
        {"record without a value",
         {"<TASTO_INCR><![CDATA[1]]></TASTO_INCR>", ""},
         "6r1 Bad Pointer",
         true},
        {"missing column",
         {"TASTO_INCR", "TASTO_INCX", true},
         "Field Not Found: TASTO_INCR",
         false},
        {"position not a number", QuantityField("Engine speed", "NUMERO_POSIZIONE", "1", "1a"),
         "'1a' is not a valid integer value", false},
        {"decimals not a number", QuantityField("Throttle", "NUMERO_GRUPPO", "1", "one"),
         "'one' is not a valid integer value", false},
        {"position 0", QuantityField("Engine speed", "NUMERO_POSIZIONE", "1", "0"),
         "EPacchettoCons: Posizione non ammessa; controllare il dispositivo.", false},
        {"repeated position", QuantityField("Throttle", "NUMERO_POSIZIONE", "2", "1"),
         "EPacchettoCons: Due Campi con la stessa posizione; controllare il dispositivo.", false},
    };
    WriteSettingsFile(device, start / "English.dvl");
    ASSERT_FALSE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from the good device.
        dialogs.files = {device};
        form->DispositivoClick();
        ASSERT_NE(form->Session().ConsolePacket(), nullptr);
        const ConsoleDevice* oldDoc = form->Session().Device();

        const std::string bad = start / "CNS_DEMO0001$07.DCN";
        std::filesystem::copy_file(device, bad, std::filesystem::copy_options::overwrite_existing);
        ApplyEdit(bad, c.edit);
        dialogs.asked.clear();
        dialogs.files = {bad};
        Command(&TMainForm::DispositivoClick);

        ExpectErrorBox(c.error);
        EXPECT_EQ(dialogs.Count("message"), 1);
        EXPECT_FALSE(form->Closed());
        EXPECT_NE(form->Session().Device(), oldDoc);
        if (c.keepsOldPacket) {
            EXPECT_EQ(form->Session().Fields().ConsoleDeviceFile, device);
            ASSERT_NE(form->Session().ConsolePacket(), nullptr);
            EXPECT_NE(Probe(*form).Viewer(), nullptr);
        } else {
            EXPECT_EQ(form->Session().Fields().ConsoleDeviceFile, bad);
            EXPECT_EQ(form->Session().ConsolePacket(), nullptr);
            EXPECT_EQ(Probe(*form).Viewer(), nullptr);
            // Nothing may start on the packet that is gone.
            for (const char* item : {"Opzioni", "Zoom", "Ripristina", "AvviaConsole"})
                EXPECT_FALSE(Item(item)->isEnabled()) << item;
        }
    }
}

// The sample device with one-byte quantities added after its own, to `bytes` bytes of frame.
void SaveDeviceOfBytes(const std::string& sample, const std::string& path, int bytes) {
    AppCfg doc;
    doc.Load(sample);
    const std::string table = doc.TableName(0);
    const int sampleBytes = [&] {
        const auto packet = BuildConsolePacket(doc);
        return packet ? packet->ByteSize() : 0;
    }();
    ASSERT_GT(sampleBytes, 0);
    for (int n = sampleBytes; n < bytes; ++n) {
        const unsigned r = doc.RecordCount(table);
        doc.AddRecord(table);
        const std::string position = std::to_string(1000 + n);
        for (const auto& [field, value] :
             {std::pair<const char*, std::string>{"CODICE_OGGETTO", "0"},
              {"NOME_OGGETTO", "Extra " + position},
              {"VALORE_OGGETTO", "0"},
              {"TIPO_OGGETTO", "0"},
              {"NUMERO_POSIZIONE", position},
              {"NUMERO_GRUPPO", "0"},
              {"TASTO_INCR", "0"}})
            doc.SetField(table, field, value, r);
    }
    doc.Save(path, "DISPOSITIVO_CONSOLE", true);
}

TEST_F(MainFormBadFilesTest, DeviceBeyondTheReceiveBufferOrTheReaderIsRefusedThroughModello) {
    enum class Refusal { None, Unusable, LoadError };
    const struct {
        const char* what;
        int bytes;               // frame bytes of a device made from the sample, or
        std::uintmax_t fileSize; // the size of a sparse file that is no document
        Refusal refusal;
    } cases[] = {
        {"a frame of 511 bytes", 511, 0, Refusal::None},
        {"a frame of 512 bytes", 512, 0, Refusal::Unusable},
        {"a frame of 2000 bytes", 2000, 0, Refusal::Unusable},
        {"a file a byte beyond 8 MiB", 0, kMaxDeviceFileSize + 1, Refusal::LoadError},
        {"a file of 4 GiB", 0, std::uintmax_t{4} << 30, Refusal::LoadError},
    };
    WriteSettingsFile(device, start / "English.dvl");
    ASSERT_FALSE(Start());
    const std::string bad = start / "CNS_DEMO0001$08.DCN";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.files = {device};
        form->DispositivoClick();
        ASSERT_NE(form->Session().ConsolePacket(), nullptr);

        std::filesystem::remove(bad);
        if (c.fileSize > 0) {
            WriteText(bad, "<?xml");
            std::filesystem::resize_file(bad, c.fileSize);
        } else {
            SaveDeviceOfBytes(device, bad, c.bytes);
        }
        dialogs.asked.clear();
        dialogs.files = {bad};
        // The close question that follows the unusable-device box is declined.
        dialogs.answers = {Answer::Ok, Answer::No};
        Command(&TMainForm::DispositivoClick);

        switch (c.refusal) {
        case Refusal::None:
            EXPECT_EQ(dialogs.Count("message"), 0);
            ASSERT_NE(form->Session().ConsolePacket(), nullptr);
            EXPECT_EQ(form->Session().ConsolePacket()->ByteSize(), 511);
            break;
        case Refusal::Unusable:
            ASSERT_EQ(dialogs.Count("message"), 2);
            EXPECT_EQ(dialogs.asked[1].text, english[84] + "CNS_DEMO0001$08.DCN");
            EXPECT_EQ(dialogs.asked[1].caption, english[85]);
            EXPECT_EQ(dialogs.asked[1].icon, Icon::Error);
            EXPECT_EQ(dialogs.asked[2].text, english[71]);
            EXPECT_EQ(form->Session().ConsolePacket(), nullptr);
            break;
        case Refusal::LoadError:
            ExpectErrorBox("Load " + bad + "\ntoo big: " + std::to_string(c.fileSize) +
                           " bytes; at most " + std::to_string(kMaxDeviceFileSize));
            EXPECT_EQ(dialogs.Count("message"), 1);
            // A document error comes before the device is taken.
            EXPECT_EQ(form->Session().Fields().ConsoleDeviceFile, device);
            EXPECT_NE(form->Session().ConsolePacket(), nullptr);
            break;
        }
        EXPECT_FALSE(form->Closed());
    }
}

TEST_F(MainFormBadFilesTest, MessageFileThatCannotBeParsedFromLinguaggioLeavesTheListEmpty) {
    const std::vector<BadFile>& cases = kDocumentCases;
    WriteSettingsFile(device, start / "English.dvl");
    ASSERT_FALSE(Start());
    const std::string title = Std(Item("AvviaConsole")->text());
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bad = start / "Broken.dvl";
        std::filesystem::copy_file(start / "English.dvl", bad,
                                   std::filesystem::copy_options::overwrite_existing);
        ApplyEdit(bad, c.edit);
        // Back to a good language first, so that the list is full before each row.
        dialogs.files = {start / "English.dvl"};
        form->LinguaggioClick();
        ASSERT_EQ(form->Session().Messages().Count(), english.Count());
        dialogs.asked.clear();

        dialogs.files = {bad};
        Command(&TMainForm::LinguaggioClick);

        const std::string expected = c.error.empty() ? CountError(bad) : c.error;
        ExpectErrorBox(expected);
        EXPECT_EQ(form->Session().Messages().Count(), 0);
        EXPECT_EQ(form->Session().Fields().MessagesFile, bad);
        EXPECT_FALSE(form->Closed());
        // The captions keep the language they had.
        EXPECT_EQ(Std(Item("AvviaConsole")->text()), title);
    }
}

TEST_F(MainFormBadFilesTest, RememberedMessageFileThatFailsEndsTheStart) {
    // Five records: the captions ask for message 6 before any other beyond the end.
    SaveShortMessageFile(start / "Short.dvl", 5);
    const std::string broken = start / "Broken.dvl";
    std::filesystem::copy_file(start / "English.dvl", broken);
    ApplyEdit(broken, {"<!DOCTYPE", "<!DOCTYPX"});

    const struct {
        const char* what;
        std::string file;
        std::string error;
    } cases[] = {
        {"cannot be parsed", broken, "DTD Not Found"},
        {"too few records", start / "Short.dvl",
         "MessageList: there is no message 6; the message file has 5 messages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettingsFile(device, c.file);
        dialogs.asked.clear();
        const auto shown = Start();
        ASSERT_TRUE(shown) << "the window started";
        EXPECT_EQ(*shown, c.error);
        ExpectErrorBox(c.error);
        EXPECT_EQ(dialogs.asked.size(), 1u);
        form.reset();
    }
}

} // namespace
