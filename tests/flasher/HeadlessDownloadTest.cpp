#include "flasher/HeadlessDownload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace flasher;
namespace {

struct ProgressCase {
    int done;
    int count;
    long long elapsedMs;
    std::string text;
};

TEST(HeadlessDownload, ProgressText) {
    const ProgressCase table[] = {
        // Nothing to estimate from before the first block.
        {0, 128, 0, "Blocks 0/128 (0 %)"},
        {1, 128, 12, "Blocks 1/128 (0 %), time left 2 s"},
        {64, 128, 24000, "Blocks 64/128 (50 %), time left 24 s"},
        // Whole seconds, rounded up: a moment left is still a second.
        {2, 4, 2000, "Blocks 2/4 (50 %), time left 2 s"},
        {3, 4, 3, "Blocks 3/4 (75 %), time left 1 s"},
        {3, 4, 3003, "Blocks 3/4 (75 %), time left 2 s"},
        // The last block before the end is not 100 % yet.
        {4095, 4096, 47988, "Blocks 4095/4096 (99 %), time left 1 s"},
        {4096, 4096, 48000, "Blocks 4096/4096 (100 %), time left 0 s"},
        // A slow line: the product of time and blocks does not fit an int.
        {1, 4096, 36000000, "Blocks 1/4096 (0 %), time left 147420000 s"},
    };
    for (const ProgressCase& c : table) {
        SCOPED_TRACE(std::to_string(c.done) + "/" + std::to_string(c.count));
        EXPECT_EQ(
            HeadlessDownload::ProgressText(c.done, c.count, std::chrono::milliseconds(c.elapsedMs)),
            c.text);
    }
}

} // namespace
