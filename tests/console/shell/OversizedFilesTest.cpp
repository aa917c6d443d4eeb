// Message and settings files beyond the reader's 16 MiB are refused with the document's load
// error before they are read; files at the limit are read as usual.
#include "console/config/Appcfg.h"
#include "console/messages/MessageList.h"
#include "console/shell/ConsoleSettings.h"
#include "console/shell/LoadMessages.h"
#include "console/shell/SettingsFields.h"

#include "tests/support/LargestAllocation.h"
#include "tests/support/Raised.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

using namespace console;
using namespace platform;

namespace {

// 16 << 20 is 16,777,216 bytes. It has to equal the reader's own limit, which the expected error
// texts quote.
constexpr std::size_t kLimit = std::size_t{16} << 20;

// Builds a document around a padding text.
using Fill = std::function<void(AppCfg&, const std::string& pad)>;

// Saves the document that `fill` makes with the padding that makes the file exactly `size`
// bytes; the padding.
std::string SaveOfSize(const std::string& path, const std::string& docName, const Fill& fill,
                       std::size_t size) {
    // The document is saved twice: first with no padding to learn its base size, then with the
    // difference filled in. With a base of 500 bytes, a size of 16,777,216 takes 16,776,716
    // padding characters. The letter p is one byte and needs no XML escape, so each adds exactly
    // one byte, which the last check confirms. The size asked for must not be below the base.
    AppCfg empty;
    fill(empty, "");
    empty.Save(path, docName, true);
    const auto base = static_cast<std::size_t>(std::filesystem::file_size(path));
    EXPECT_GE(size, base);
    const std::string pad(size - base, 'p');
    AppCfg doc;
    fill(doc, pad);
    doc.Save(path, docName, true);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    return pad;
}

// The padding sits in the middle record, so reading "text 2" afterwards shows that the parser got
// past it.
void FillMessages(AppCfg& doc, const std::string& pad) {
    doc.AddTable("MSG");
    doc.AddField("MSG", "MESS");
    for (unsigned i = 0; i < 3; ++i) {
        doc.AddRecord("MSG");
        doc.SetField("MSG", "MESS", i == 1 ? pad : "text " + std::to_string(i), i);
    }
}

// Two records: code 1 carries the port name COM2, and code 2 carries the padding, which the
// settings test reads back as CalibrationFolder.
void FillSettings(AppCfg& doc, const std::string& pad) {
    doc.AddTable("CNSCFGTABLE");
    for (const char* field : {"CODICE_OGGETTO", "FILE_NAME", "NUMERO_POS"})
        doc.AddField("CNSCFGTABLE", field);
    const char* rows[][3] = {{"1", "COM2", "19200"}, {"2", "", ""}};
    for (unsigned r = 0; r < 2; ++r) {
        doc.AddRecord("CNSCFGTABLE");
        doc.SetField("CNSCFGTABLE", "CODICE_OGGETTO", rows[r][0], r);
        doc.SetField("CNSCFGTABLE", "FILE_NAME", r == 1 ? pad : std::string(rows[r][1]), r);
        doc.SetField("CNSCFGTABLE", "NUMERO_POS", rows[r][2], r);
    }
}

// Document is a complete file padded to the size; Sparse is only the start of an XML header
// stretched to it, so it could never be parsed.
enum class Kind { Document, Sparse };

const struct SizeCase {
    const char* what;
    Kind kind;
    std::size_t size;
    bool reads;
} kSizes[] = {
    {"a byte inside the limit", Kind::Document, kLimit - 1, true},
    {"at the limit", Kind::Document, kLimit, true},
    {"a byte beyond the limit", Kind::Document, kLimit + 1, false},
    {"a sparse gigabyte", Kind::Sparse, std::size_t{1} << 30, false},
    {"a sparse 64 GiB", Kind::Sparse, std::size_t{64} << 30, false},
};

void MakeFile(const std::string& path, const std::string& docName, const Fill& fill,
              const SizeCase& c, std::string& pad) {
    std::filesystem::remove(path);
    if (c.kind == Kind::Sparse) {
        WriteWholeFile(path, "<?xml");
        // Growing a file this way adds zero bytes without writing them, so on a file system with
        // sparse files even 64 GiB takes next to no disk space.
        std::filesystem::resize_file(path, c.size);
        pad.clear();
    } else {
        pad = SaveOfSize(path, docName, fill, c.size);
    }
}

TEST(OversizedFiles, AMessageFileBeyondTheLimitRaisesTheLoadErrorUnread) {
    TempFolder folder;
    const std::string path = folder / "Big.dvl";
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.what);
        std::string pad;
        MakeFile(path, "MESSAGGI", FillMessages, c, pad);
        MessageList list;
        // An entry from before the load: it must be gone whether the load succeeds, leaving 3
        // messages, or is refused, leaving 0.
        list.Add("stale");
        // Reset after the file is made, so that the padding of up to 16 MiB built for it doesn't
        // count as an allocation of the load.
        largest_allocation::Reset();
        const std::string raised = Raised<EAppCfg>([&] { LoadMessages(path, list); });
        if (c.reads) {
            EXPECT_EQ(raised, "(none)");
            ASSERT_EQ(list.Count(), 3);
            EXPECT_EQ(list[1], pad);
            EXPECT_EQ(list[2], "text 2");
        } else {
            EXPECT_EQ(raised, "Load " + path + "\ntoo big: " + std::to_string(c.size) +
                                  " bytes; at most " + std::to_string(kLimit));
            EXPECT_EQ(list.Count(), 0);
            // 64 << 10 is 65,536 bytes, far below the smallest refused file, so no single buffer
            // can have held its contents.
            EXPECT_LT(largest_allocation::Bytes(), std::size_t{64} << 10);
        }
    }
}

TEST(OversizedFiles, ASettingsFileBeyondTheLimitRaisesTheLoadErrorAndStaysAsItIs) {
    TempFolder folder;
    // The file must have the name that Open looks for in the folder, since Open is given only the
    // folder.
    const std::string path = ConsoleSettings::PathIn(folder.Path());
    for (const SizeCase& c : kSizes) {
        SCOPED_TRACE(c.what);
        std::string pad;
        MakeFile(path, "DOCCNSCFGTABLE", FillSettings, c, pad);
        // Taken before Open, because the closing check must hold for accepted and refused files
        // alike.
        const auto before = std::filesystem::file_size(path);
        ConsoleSettings settings;
        largest_allocation::Reset();
        const std::string raised = Raised<EAppCfg>([&] { settings.Open(folder.Path()); });
        if (c.reads) {
            EXPECT_EQ(raised, "(none)");
            SettingsFields fields;
            settings.ReadSettings(fields);
            EXPECT_EQ(fields.CalibrationFolder, pad);
            EXPECT_EQ(fields.SerialSettings.portName, "COM2");
        } else {
            EXPECT_EQ(raised, "Load " + path + "\ntoo big: " + std::to_string(c.size) +
                                  " bytes; at most " + std::to_string(kLimit));
            EXPECT_FALSE(settings.HasDocument());
            EXPECT_LT(largest_allocation::Bytes(), std::size_t{64} << 10);
        }
        // Neither replaced by the default settings nor touched.
        EXPECT_EQ(std::filesystem::file_size(path), before);
    }
}

} // namespace
