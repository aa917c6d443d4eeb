/*
 * Builds the sample calibration descriptor in memory as rows of named text fields and hands them
 * to FillDescriptor together with the version text. Item makes the base row; Axis and Points each
 * take a row by value, add their own fields and return it, so the calls nest from the inside out
 * and the innermost Item sets the object type. Numbers stay text throughout and are passed on as
 * written.
 */
#include "SampleDescriptor.h"

#include "DescriptorRows.h"

using namespace descriptor_rows;
using namespace platform;

namespace {

Row Item(const std::string& type, const std::string& name, const std::string& size,
         const std::string& group, const std::string& memo) {
    return {{"TIPO_OGGETTO", type},
            {"NOME_OGGETTO", name},
            {"SIZE", size},
            {"GRUPPO", group},
            {"MEMO", memo}};
}

// The axis letter becomes the suffix of three field names: "X" with "rpm", "0" and "12000" sets
// NOME_X, MIN_X and MAX_X. A second axis needs another letter, or it overwrites the first.
Row Axis(Row row, const std::string& axis, const std::string& name, const std::string& min,
         const std::string& max) {
    row["NOME_" + axis] = name;
    row["MIN_" + axis] = min;
    row["MAX_" + axis] = max;
    return row;
}

// Without y the row gets no DIM_Y field at all, rather than an empty one.
Row Points(Row row, const std::string& x, const std::string& y = "") {
    row["DIM_X"] = x;
    if (!y.empty())
        row["DIM_Y"] = y;
    return row;
}

// Group word of a signed item: bit 30.
const std::string kSigned = "1073741824";

} // namespace

void FillSampleDescriptor(AppCfg& doc) {
    // The second block's address, 65792, is 65536 + 256, so it starts where the first block ends;
    // size and address have to change together. The top of ADV_MAP's Z axis, 63.998046875, is 64 -
    // 1/512, one step short of the end when a range of 128 is cut into 65536 steps.
    FillDescriptor(
        doc, "3.0",
        {
            // Two blocks of 256 bytes at 00010000 and 00010100.
            Block("256", "65536", "2"),
            BlockAddress("1", "65792"),
            {{"TIPO_OGGETTO", "15"}, {"NOME_OGGETTO", "H83048"}},
            {{"TIPO_OGGETTO", "3"}, {"MEMO", "% No rules for this map.\n"}},
            Points(
                Axis(Axis(Item("10", "INJ_BASE", "0", "1", "Base injection time by engine speed"),
                          "X", "rpm", "0", "12000"),
                     "Y", "ms", "0", "25.5"),
                "16"),
            Points(Axis(Axis(Item("10", "ADV_TEMP_CORR", "1", kSigned,
                                  "Ignition advance correction by water temperature"),
                             "X", "C", "-40", "120"),
                        "Y", "deg", "-10", "10"),
                   "8"),
            Points(Axis(Axis(Axis(Item("11", "INJ_MAP", "0", "2",
                                       "Injection time by engine speed and throttle"),
                                  "X", "rpm", "0", "12000"),
                             "Y", "TPS %", "0", "100"),
                        "Z", "ms", "0", "12.75"),
                   "8", "8"),
            Points(Axis(Axis(Axis(Item("11", "ADV_MAP", "1", kSigned,
                                       "Ignition advance by engine speed and manifold pressure"),
                                  "X", "rpm", "0", "12000"),
                             "Y", "hPa", "200", "1100"),
                        "Z", "deg", "-64", "63.998046875"),
                   "8", "6"),
            // The throttle sensor's end points, as raw readings.
            Axis(Item("12", "TPS_RAW_MIN", "0", "3", "Throttle sensor reading when closed"), "X",
                 "raw", "0", "255"),
            Axis(Item("12", "TPS_RAW_MAX", "0", "3", "Throttle sensor reading when fully open"),
                 "X", "raw", "0", "255"),
            Axis(Item("12", "RPM_LIMIT", "1", "4", "Rev limiter"), "X", "rpm", "0", "16383.75"),
            Axis(Item("12", "IDLE_RPM", "1", "4", "Idle speed target"), "X", "rpm", "0", "4000"),
        });
}
