#include "tools/ecusim/DeviceStreamLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceStreamLayout, ConsoleCodeOfTheFileName) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"CNS_ABCDEFGH$01.DCN", "ABCDEFGH"},
        {"/data/devices/CNS_12345678$X.Y.DCN", "12345678"},
        {"C:\\Dravina\\CNS_A1B2C3D4$01.DCN", "A1B2C3D4"},
        {"CNS_ABC$01.DCN", std::nullopt},
        {"CNS_ABCDEFGHI$01.DCN", std::nullopt},
        {"CNS_ABCDEFGH.DCN", std::nullopt},
        {"ABCDEFGH$01.DCN", std::nullopt},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(DeviceStreamLayout::ConsoleCodeOf(name), code) << name;
}

} // namespace
