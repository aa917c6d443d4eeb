/*
 * Ties the shipped sample device file to the code that produces and reads it. One test saves the
 * sample rows again and compares the bytes with the shipped file. The others share a fixture that
 * loads that file and builds the packet from it, then check the quantities, the serial and
 * throttle rows, and the values decoded from a whole frame. A change to the sample rows therefore
 * needs the file regenerated and the expectations here brought into line.
 */
#include "console/live/BuildConsolePacket.h"

#include "DemoDevice.h"
#include "console/config/Appcfg.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

const std::string kSamplePath = std::string(DRAVINA_DATA_DIR) + "/" + kDemoDeviceFile;

TEST(SampleDeviceTest, TheShippedFileIsExactlyWhatAppCfgWritesForTheSampleRows) {
    TempFolder folder;
    AppCfg doc;
    FillDemoDevice(doc);
    doc.Save(folder / kDemoDeviceFile, kDemoDocumentName, true);
    const std::string shipped = ReadWholeFile(kSamplePath);
    // Checked first, so that two empty texts cannot pass as a match.
    ASSERT_FALSE(shipped.empty()) << kSamplePath;
    EXPECT_EQ(ReadWholeFile(folder / kDemoDeviceFile), shipped)
        << "regenerate it with make_demo_device";
}

class SampleDevice : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
    // packet_ without a check of their own.
    void SetUp() override {
        doc_.Load(kSamplePath);
        packet_ = BuildConsolePacket(doc_);
        ASSERT_NE(packet_, nullptr);
    }
    AppCfg doc_;
    std::unique_ptr<PacchettoCons> packet_;
};

TEST_F(SampleDevice, LoadsIntoTwelveQuantitiesOfEveryTypeInFrameOrder) {
    const PacchettoCons& p = *packet_;
    // Fatal on a wrong count, because the checks below index up to 11 and QuantityAt gives null
    // beyond the end.
    ASSERT_EQ(p.QuantityCount(), 12);
    EXPECT_EQ(p.ByteSize(), 23);
    std::vector<std::string> names;
    std::set<int> types;
    for (int i = 0; i < p.QuantityCount(); ++i) {
        names.push_back(p.QuantityAt(i)->Name());
        types.insert(p.QuantityAt(i)->TypeCode());
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "Engine speed", "Throttle", "Water temp.", "Air temp.", "Battery voltage",
                         "Lambda", "Injection time", "Ignition advance", "Manifold pressure",
                         "Idle valve", "Lambda trim", "Running time"}));
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5}));

    // 16383.75 is 65535 / 4, a quarter of a unit per raw step, so the raw value 12000 reads as
    // 3000.
    EXPECT_DOUBLE_EQ(p.QuantityAt(0)->Max(), 16383.75);
    EXPECT_DOUBLE_EQ(p.QuantityAt(4)->Max(), 25.5);
    EXPECT_DOUBLE_EQ(p.QuantityAt(4)->Raw(), 120);
    EXPECT_EQ(p.DecimalsAt(5), 3);
    // Running time names no min constant.
    EXPECT_DOUBLE_EQ(p.QuantityAt(11)->Min(), 0);
    EXPECT_DOUBLE_EQ(p.QuantityAt(11)->Max(), 4294967295.0);
}

TEST_F(SampleDevice, CarriesTheSerialAndThrottleRows) {
    const std::string table = doc_.TableName(0);
    // Stays -1 until a row of that kind is found; the test on < 0 below keeps the first such row
    // when there are several.
    int serial = -1, throttle = -1;
    for (unsigned r = 0; r < doc_.RecordCount(table); ++r) {
        const std::string kind = doc_.GetField(table, "CODICE_OGGETTO", r);
        if (kind == "8" && serial < 0)
            serial = static_cast<int>(r);
        if (kind == "9" && throttle < 0)
            throttle = static_cast<int>(r);
    }
    // Must hold before the casts below, since -1 would turn into a huge record number.
    ASSERT_GE(serial, 0);
    ASSERT_GE(throttle, 0);
    const auto s = static_cast<unsigned>(serial);
    const auto t = static_cast<unsigned>(throttle);
    // In a row of kind 8 the name column holds the port and the position column the baud rate.
    EXPECT_EQ(doc_.GetField(table, "NOME_OGGETTO", s), "COM1");
    EXPECT_EQ(doc_.GetField(table, "NUMERO_POSIZIONE", s), "19200");
    EXPECT_EQ(doc_.GetField(table, "NOME_MAX", t).size(), 8u);
}

TEST_F(SampleDevice, DecodesARunningEngineFrame) {
    PacchettoCons& p = *packet_;
    const std::string frame = "2EE0"      // 3000 rpm
                              "66"        // 40 % throttle
                              "02"        // 90 C water
                              "C1"        // 25 C air
                              "8A"        // 13.8 V
                              "8000"      // lambda 1
                              "0320"      // 3.2 ms
                              "1800"      // 12 degrees
                              "2792"      // 1013 hPa
                              "4D"        // idle valve
                              "FFFFFFFF"  // raw -1: no trim
                              "00000E10"; // one hour
    // Two digits a byte: 23 bytes need 46 digits. A frame of another length would shift or starve
    // the later fields instead of raising an error.
    ASSERT_EQ(frame.size(), 2u * static_cast<unsigned>(p.ByteSize()));
    p.DecodeFrame(frame);
    // Expected values follow from the raw fields: 02 in the signed 8-bit water temperature is 2 +
    // 128 steps above -40, which gives 90. 8000 is 32768, just over half of 65535, so lambda reads
    // 1.0000153 and not 1. The tolerance covers such rounded figures.
    const std::vector<double> expected = {3000, 40, 90,   25,         13.8, 1.0000153,
                                          3.2,  12, 1013, 30.1960784, 0,    3600};
    for (int i = 0; i < p.QuantityCount(); ++i)
        EXPECT_NEAR(static_cast<double>(p.QuantityAt(i)->Value()),
                    expected[static_cast<std::size_t>(i)], 1e-6)
            << p.QuantityAt(i)->Name();
}

} // namespace
