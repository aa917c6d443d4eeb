/*
 * Checks how console and calibration file names are taken apart and how new names are put
 * together. Parsing drops the folder and yields a code, and a name of the wrong form raises
 * EZirIzi. The suffix functions take the part after the '$', which the name-building functions
 * join to another ECU's code.
 */
#include "console/calibration/DeviceFileNames.h"

#include <gtest/gtest.h>

using namespace console;
using namespace platform;

namespace {

struct NameCase {
    const char* path;
    const char* code; // nullptr: "Bad DB Id"
    const char* fileName;
};

TEST(DeviceFileNames, ConsoleNames) {
    // Codes of one and eight characters pass, while an empty one and the nine of ABCDEFGHI are
    // refused. Lower case comes back as upper case.
    const NameCase table[] = {
        {"NO_DEVICE", "NO_DEVICE", "NO_DEVICE"},
        {"CNS_A1B2C3D4$01.DCN", "A1B2C3D4", "CNS_A1B2C3D4$01.DCN"},
        {"/data/cns_demo0001$01.dcn", "DEMO0001", "CNS_DEMO0001$01.DCN"},
        {"C:\\Dravina\\CNS_X$01.DCN", "X", "CNS_X$01.DCN"},
        // A '$' in the folder does not count: only the file name is taken apart.
        {"/a$b/CNS_AB$01.DCN", "AB", "CNS_AB$01.DCN"},
        {"CNS_$01.DCN", nullptr, nullptr},
        {"CNS_ABCDEFGHI$01.DCN", nullptr, nullptr},
        {"CNS_ABC$01.TXT", nullptr, nullptr},
        {"CNS_ABC01.DCN", nullptr, nullptr},
        {"GEN_ABC$01.DGN", nullptr, nullptr},
    };
    for (const NameCase& c : table) {
        SCOPED_TRACE(c.path);
        if (!c.code) {
            try {
                ParseConsoleFileName(c.path);
                // ADD_FAILURE records the failure without throwing, so the handler below does not
                // see it and the remaining rows still run.
                ADD_FAILURE() << "accepted";
            } catch (const EZirIzi& error) {
                EXPECT_STREQ(error.what(), "Bad DB Id");
            }
            continue;
        }
        const DeviceFileName parsed = ParseConsoleFileName(c.path);
        EXPECT_EQ(parsed.code, c.code);
        EXPECT_EQ(parsed.fileName, c.fileName);
    }
}

TEST(DeviceFileNames, CalibrationNamesUseTheirOwnPrefixAndExtension) {
    EXPECT_EQ(ParseCalibrationFileName("GEN_ABCDEFGH$01.DGN").code, "ABCDEFGH");
    EXPECT_EQ(ParseCalibrationFileName("NO_DEVICE").code, "NO_DEVICE");
    EXPECT_THROW(ParseCalibrationFileName("CNS_ABCDEFGH$01.DCN"), EZirIzi);
}

TEST(DeviceFileNames, Suffixes) {
    // Two characters after the '$' are kept, so $ABC.DCN gives AB.DGN.
    const std::pair<const char*, const char*> table[] = {
        {"CNS_A1B2C3D4$01.DCN", "01.DGN"},
        {"/x/CNS_A1B2C3D4$ABC.DCN", "AB.DGN"},
        {"CNS_A$01.dcn", "01.DGN"},
    };
    for (const auto& [file, suffix] : table)
        EXPECT_EQ(CalibrationSuffix(file), suffix) << file;
    // Here the extension keeps the case it has in the path.
    EXPECT_EQ(DeviceSuffix("/x/CNS_A1B2C3D4$01.dcn"), "01.dcn");
}

TEST(DeviceFileNames, AnEcusFilesKeepTheSuffixOfTheDeviceFileInUse) {
    EXPECT_EQ(ConsoleFileNameFor("E5F6G7H8", "/x/CNS_A1B2C3D4$01.dcn"), "CNS_E5F6G7H8$01.dcn");
    EXPECT_EQ(CalibrationFileNameFor("ABCDEFGH", "/x/CNS_A1B2C3D4$ABC.DCN"), "GEN_ABCDEFGH$AB.DGN");
}

} // namespace
