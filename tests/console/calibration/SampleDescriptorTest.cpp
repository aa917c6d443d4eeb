/*
 * Checks the shipped sample descriptor from three sides: its bytes against a fresh save of the
 * in-memory records, its validity against its own DTD, and its meaning once CalibrationDevice has
 * loaded it. The loaded values are compared with the defaults of ConsoleOptions and with the
 * labels in the demo console file, so a change in one of these places shows up here.
 */
#include "console/calibration/CalibrationDevice.h"
#include "console/calibration/DeviceFileNames.h"
#include "console/calibration/Variable.h"
#include "console/config/Appcfg.h"
#include "tools/ecusim/ConsoleOptions.h"

#include "DescriptorRows.h"
#include "SampleDescriptor.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace console;
using namespace ecusim;
using namespace platform;

namespace {

const std::string kDataDir = DRAVINA_DATA_DIR;
const std::string kSamplePath = kDataDir + "/" + kSampleDescriptorFile;

TEST(SampleDescriptor, TheShippedFileIsExactlyWhatAppCfgWritesForTheSampleRecords) {
    TempFolder folder;
    AppCfg doc;
    FillSampleDescriptor(doc);
    doc.Save(folder / kSampleDescriptorFile, descriptor_rows::kDocumentName, true);
    const std::string shipped = ReadWholeFile(kSamplePath);
    ASSERT_FALSE(shipped.empty()) << kSamplePath;
    EXPECT_EQ(ReadWholeFile(folder / kSampleDescriptorFile), shipped)
        << "regenerate it with make_sample_descriptor";
}

TEST(SampleDescriptor, IsValidXml) {
    // The single quotes matter: the file name contains "$01", and without them the shell would
    // expand "$0" and look for another file.
    const std::string command = "xmllint --valid --noout '" + kSamplePath + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(SampleDescriptor, DescribesTwoBlocksWhereTheStandInEcuKeepsThem) {
    CalibrationDevice device;
    ASSERT_TRUE(device.LoadDevice(kSamplePath));
    EXPECT_EQ(device.BlockCount(), 2u);
    EXPECT_TRUE(device.MultiMapWarning());
    // Default options, with no flags parsed, are the reference for block addresses, block size and
    // code.
    const ConsoleOptions ecu;
    // The sizes are asserted before the vectors are indexed below.
    ASSERT_EQ(ecu.calibrationBlocks.size(), 2u);
    EXPECT_EQ(device.BlockSize(), ecu.calibrationBlockSize);
    EXPECT_EQ(device.BlockAddresses()[0], ecu.calibrationBlocks[0]);
    EXPECT_EQ(device.BlockAddresses()[1], ecu.calibrationBlocks[1]);
    EXPECT_EQ(ParseCalibrationFileName(kSamplePath).code, ecu.calibrationCode);
    EXPECT_EQ(device.Processor(), "H83048");

    // A set drops repeats, so the eight item rows of the sample come down to three kinds.
    std::set<int> kinds;
    for (const auto& e : device.Elements())
        kinds.insert(e->Kind());
    EXPECT_EQ(kinds, (std::set<int>{Element::kTable, Element::kMap, Element::kVariable}));
}

TEST(SampleDescriptor, HoldsTheThrottleVariablesTheSampleDeviceNames) {
    AppCfg console;
    console.Load(kDataDir + "/CNS_DEMO0001$01.DCN");
    const std::string table = console.TableName(0);
    std::set<std::string> wanted;
    // The first record whose CODICE_OGGETTO is "9" supplies both labels, and the search stops
    // there.
    for (unsigned r = 0; r < console.RecordCount(table); ++r)
        if (console.GetField(table, "CODICE_OGGETTO", r) == "9") {
            wanted.insert(console.GetField(table, "LABEL_DECR", r));
            wanted.insert(console.GetField(table, "LABEL_INCR", r));
            break;
        }
    // Fewer than two names means that no such record exists or that its two labels are equal.
    ASSERT_EQ(wanted.size(), 2u);

    CalibrationDevice device;
    ASSERT_TRUE(device.LoadDevice(kSamplePath));
    for (const auto& name : wanted) {
        // Borrowed from the device's element list, so it is used only while device is alive.
        const Element* found = nullptr;
        for (const auto& e : device.Elements())
            if (e->Name() == name) {
                found = e.get();
                break;
            }
        ASSERT_NE(found, nullptr) << name;
        // The name alone does not prove the kind; the cast fails for a table or map of that name.
        const auto* v = dynamic_cast<const Variable*>(found);
        ASSERT_NE(v, nullptr) << name;
        // A raw reading of 0..255 stored as it is.
        EXPECT_EQ(v->WordSize(), 1u);
        EXPECT_DOUBLE_EQ(v->Min(), 0);
        EXPECT_DOUBLE_EQ(v->Max(), 255);
    }
}

} // namespace
