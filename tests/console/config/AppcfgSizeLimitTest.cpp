// Files beyond the reader's size limit are refused before they are read; files at the limit load.
#include "console/config/Appcfg.h"

#include "tests/support/LargestAllocation.h"
#include "tests/support/Raised.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

using namespace console;
using namespace platform;

namespace {

// A document whose key PAD is long enough to make the file exactly `size` bytes; the length of
// PAD.
std::size_t SaveDocumentOfSize(const std::string& path, std::size_t size) {
    AppCfg doc;
    doc.SetKey("PAD", "");
    doc.AddTable("T");
    doc.AddField("T", "F");
    doc.AddRecord("T");
    doc.SetField("T", "F", "value", 0);
    doc.Save(path, "DOC", true);
    const auto empty = static_cast<std::size_t>(std::filesystem::file_size(path));
    EXPECT_GE(size, empty);
    const std::size_t pad = size - empty;
    doc.SetKey("PAD", std::string(pad, 'x'));
    doc.Save(path, "DOC", true);
    EXPECT_EQ(std::filesystem::file_size(path), size);
    return pad;
}

constexpr std::size_t kDefault = AppCfg::kMaxFileSize;

// The bounds below mean something only if the counter sees what is allocated.
TEST(LargestAllocation, SeesALargeRequest) {
    largest_allocation::Reset();
    auto block = std::make_unique<char[]>(std::size_t{3} << 20);
    block[0] = 1;
    EXPECT_GE(largest_allocation::Bytes(), std::size_t{3} << 20);
}

TEST(AppCfgSizeLimit, FilesUpToTheLimitLoadLargerOnesAreRefusedUnread) {
    static_assert(kDefault == 16u << 20);
    const struct {
        const char* what;
        std::size_t size;
        std::size_t limit; // 0: the default
        bool loads;
    } cases[] = {
        {"well inside a small limit", 1000, 4096, true},
        {"one byte inside a small limit", 4095, 4096, true},
        {"at a small limit", 4096, 4096, true},
        {"one byte beyond a small limit", 4097, 4096, false},
        {"far beyond a small limit", 1 << 20, 4096, false},
        {"one byte inside the default", kDefault - 1, 0, true},
        {"at the default", kDefault, 0, true},
        {"one byte beyond the default", kDefault + 1, 0, false},
        {"twice the default", 2 * kDefault, 0, false},
    };
    TempFolder folder;
    const std::string path = folder / "doc.cfg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t pad = SaveDocumentOfSize(path, c.size);
        AppCfg doc;
        largest_allocation::Reset();
        const std::string raised = Raised<EAppCfg>([&] {
            if (c.limit == 0)
                doc.Load(path);
            else
                doc.Load(path, c.limit);
        });
        if (c.loads) {
            EXPECT_EQ(raised, "(none)");
            EXPECT_EQ(doc.GetField("T", "F", 0), "value");
            EXPECT_EQ(doc.GetKey("PAD"), std::string(pad, 'x'));
        } else {
            EXPECT_EQ(raised, "Load " + path +
                                  "\ntoo big: " + std::to_string(std::filesystem::file_size(path)) +
                                  " bytes; at most " +
                                  std::to_string(c.limit == 0 ? kDefault : c.limit));
            EXPECT_EQ(doc.TableCount(), 0u);
            // Refused from its size alone: no buffer for its bytes.
            EXPECT_LT(largest_allocation::Bytes(), std::size_t{64} << 10);
        }
    }
}

TEST(AppCfgSizeLimit, ADeviceWithoutEndIsCutOffAtTheLimit) {
    // /dev/zero reports no size and never ends: the reader stops one byte past the limit.
    const struct {
        const char* what;
        std::size_t limit;
    } cases[] = {{"small limit", 4096}, {"larger limit", 1 << 20}, {"default", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppCfg doc;
        largest_allocation::Reset();
        const std::string raised = Raised<EAppCfg>([&] {
            if (c.limit == 0)
                doc.Load("/dev/zero");
            else
                doc.Load("/dev/zero", c.limit);
        });
        const std::size_t limit = c.limit == 0 ? kDefault : c.limit;
        EXPECT_EQ(raised, "Load /dev/zero\ntoo big: more than " + std::to_string(limit) + " bytes");
        EXPECT_LE(largest_allocation::Bytes(), limit + 64);
    }
}

} // namespace
