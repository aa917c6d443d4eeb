// Map files opened into a calibration set: LoadMap answers true or false and raises nothing;
// whatever it read, the set keeps its block count and block size.
#include "FuzzFiles.h"
#include "console/calibration/Tabella.h"

#include <cstdlib>

using namespace console;
using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte shapes the set: 1 to 4 blocks of 0 to 63 bytes.
    const unsigned blocks = 1 + (data[0] >> 6);
    const unsigned blockSize = data[0] & 0x3F;
    KArray<unsigned> addresses;
    for (unsigned i = 0; i < blocks; ++i)
        addresses.Push(0x1000 * (i + 1));
    Tabella set(blockSize, addresses, blocks, "AB12CD34");
    set.SetBlock(blocks - 1);

    set.LoadMap(fuzz::WriteFile("in.map", data + 1, size - 1));
    if (set.BlockCount() != blocks)
        std::abort();
    for (unsigned i = 0; i < blocks; ++i)
        if (set.BlockImage(i).size() != blockSize)
            std::abort();
    return 0;
}
