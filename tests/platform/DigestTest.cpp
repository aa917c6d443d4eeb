#include "platform/digest/Digest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The check values every implementation publishes.
TEST(Digest, KnownValues) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string nine = "123456789";
    const std::vector<std::uint8_t> bytes(nine.begin(), nine.end());
    EXPECT_EQ(Crc32(bytes), 0xCBF43926u);
    EXPECT_EQ(Crc32({}), 0u);
}

TEST(Digest, OfAFileItsBytesOrNothing) {
    TempFolder folder;
    WriteWholeFile(folder / "f", "abc");
    EXPECT_EQ(Sha256HexOfFile(folder / "f"), Sha256Hex("abc"));
    EXPECT_EQ(Sha256HexOfFile(folder / "missing"), "");
}

} // namespace
