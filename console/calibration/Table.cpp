/*
 * Presents a row of words in a Tabella as physical Y values over one X axis, the one-dimensional
 * counterpart of Map. Values are scaled by the current Y range, and the X breakpoints are
 * recomputed when RunOB or RunMinMax changes the X range. Axis codes are shared with Map, and the
 * branches for an axis a table lacks throw EElement. A table can itself be the source from which
 * RunArray fills the breakpoints of another element.
 */
#include "console/calibration/Table.h"

#include "console/calibration/Tabella.h"

namespace console {

namespace {

constexpr int kXMin = 1, kXMax = 2, kYMin = 3, kYMax = 4, kZMin = 5, kZMax = 6;
constexpr int kOBX = 7, kOBY = 8, kOBZ = 9;
constexpr int kArrayX = 10, kArrayY = 11;
constexpr int kOBTX = 12, kOBTY = 13;
constexpr int kOBVX = 14, kOBVY = 15, kOBVZ = 16;
constexpr int kLower = 19, kUpper = 20;

const char kWordSize[] = "Table word size";

} // namespace

// The word size is kept as given, without Map's replacement of sizes above 4. lower_ and upper_
// take the initial Y range and afterwards change only through SetLimits.
Table::Table(std::uint32_t groupWord, unsigned offset, const std::string& name, unsigned points,
             unsigned wordSize, const std::string& xName, double xMin, double xMax,
             const std::string& yName, double yMin, double yMax, const std::string& memo)
    : Element(kTable, groupWord, offset, name, memo), points_(points), wordSize_(wordSize),
      xName_(xName), xMin_(xMin), xMax_(xMax), yName_(yName), yMin_(yMin), yMax_(yMax),
      lower_(yMin), upper_(yMax) {
    // One point would make the breakpoint step divide by zero.
    if (points < 2)
        throw EElement("Table X points");
    x_ = Breakpoints(points_, xMin_, xMax_);
}

// With offset 64 and 2-byte words, point 5 is at 64 + 5 * 2 = 74. Callers check the index first.
unsigned Table::Position(int i) const {
    return Offset() + static_cast<unsigned>(i) * wordSize_;
}

double Table::GetYVal(const Tabella& set, int i) const {
    if (i < 0 || static_cast<unsigned>(i) >= points_)
        throw EElement("Table::GetYVal Out of range");
    return ReadValue(set, Position(i), wordSize_, yMin_, yMax_, kWordSize);
}

void Table::SetYVal(Tabella& set, double value, int i, bool log) const {
    if (i < 0 || static_cast<unsigned>(i) >= points_)
        throw EElement("Table::SetYVal Out of range");
    // Only an empty range drops the write here; a reversed one still goes to WriteValue, whereas
    // Map::SetZVal drops that too.
    if (yMax_ == yMin_)
        return;
    WriteValue(set, Position(i), wordSize_, yMin_, yMax_, value, log, kWordSize);
}

void Table::SetOB(int code, int bit, const std::string& nameA, double minA, double maxA,
                  const std::string& nameB, double minB, double maxB) {
    if (code == kOBX)
        StoreOB('X', bit, nameA, minA, maxA, nameB, minB, maxB);
    else if (code == kOBY)
        StoreOB('Y', bit, nameA, minA, maxA, nameB, minB, maxB);
    else if (code == kOBZ)
        throw EElement("Table::SetOB Z");
}

// A table has X breakpoints to fill but none for Y, so Y is refused already when it would be
// stored.
void Table::SetOBT(int code, int bit, int tableA, int tableB) {
    if (code == kOBTX)
        StoreOBT('X', bit, tableA, tableB);
    else if (code == kOBTY)
        throw EElement("Table::SetOBT Y");
}

void Table::SetOBV(int code, int bit, int minA, int maxA, int minB, int maxB,
                   const std::string& nameA, const std::string& nameB) {
    if (code == kOBVX)
        StoreOBV('X', bit, minA, maxA, minB, maxB, nameA, nameB);
    else if (code == kOBVY)
        StoreOBV('Y', bit, minA, maxA, minB, maxB, nameA, nameB);
    else if (code == kOBVZ)
        throw EElement("Table::SetOBV Z");
}

void Table::RunOB(int code, std::uint32_t selector) {
    if (code == kOBX) {
        ApplyOB('X', selector, {&xName_, &xMin_, &xMax_}, "Table::RunOB X");
        // Has to follow ApplyOB, which is given pointers to the range used here.
        x_ = Breakpoints(points_, xMin_, xMax_);
    } else if (code == kOBY) {
        // Y has no breakpoints to rebuild; the stored words keep their bytes and read differently
        // under a new Y range.
        ApplyOB('Y', selector, {&yName_, &yMin_, &yMax_}, "Table::RunOB Y");
    } else if (code == kOBZ) {
        throw EElement("Table::RunOB Z");
    }
}

void Table::RunOBT(int code, std::uint32_t selector, const ElementArray& elements, Tabella& set) {
    if (code == kOBTX)
        RunArray(kArrayX, ChosenTable('X', selector, elements, "Table::RunOBT X"), set);
    else if (code == kOBTY)
        throw EElement("Table::RunOBT Y");
}

void Table::RunOBV(int code, std::uint32_t selector, const ElementArray& elements, Tabella& set) {
    if (code == kOBVX)
        ApplyOBV('X', selector, elements, set, {&xName_, &xMin_, &xMax_}, "Table::RunOBV X");
    else if (code == kOBVY)
        ApplyOBV('Y', selector, elements, set, {&yName_, &yMin_, &yMax_}, "Table::RunOBV Y");
    else if (code == kOBVZ)
        throw EElement("Table::RunOBV Z");
}

void Table::RunMinMax(int code, double value) {
    switch (code) {
    case kXMin:
        xMin_ = value;
        // Rebuilt after each end, so between the two calls the breakpoints span one new and one
        // old end.
        x_ = Breakpoints(points_, xMin_, xMax_);
        break;
    case kXMax:
        xMax_ = value;
        x_ = Breakpoints(points_, xMin_, xMax_);
        break;
    case kYMin:
        yMin_ = value;
        break;
    case kYMax:
        yMax_ = value;
        break;
    // The Z codes have a meaning in Map; here they throw, while codes outside 1 to 6 are ignored.
    case kZMin:
    case kZMax:
        throw EElement("Table::RunMinMax");
    default:
        break;
    }
}

void Table::RunArray(int code, const Table& source, Tabella& set) {
    if (code == kArrayX)
        FillFromTable(x_, {&xName_, &xMin_, &xMax_}, source, set);
    else if (code == kArrayY)
        throw EElement("Table::RunArray");
}

double Table::GetMinMax(const Tabella&) const {
    throw EElement("Table::GetMinMax");
}

std::int64_t Table::GetBinImg(const Tabella&) const {
    throw EElement("Table::GetBinImg");
}

int Table::GetDecimals() const {
    return Decimals(wordSize_, yMin_, yMax_, kWordSize);
}

void Table::RunLimits(int code, Tabella& set) {
    if (code != kLower && code != kUpper)
        throw EElement("Table RunLimits");
    for (unsigned i = 0; i < points_; ++i) {
        const int at = static_cast<int>(i);
        const double value = GetYVal(set, at);
        // With lower_ 10, a 7 becomes 10 and a 10 stays. The negated test also sends NaN to be
        // replaced.
        if (code == kLower && !(value >= lower_))
            SetYVal(set, lower_, at, false);
        else if (code == kUpper && value > upper_)
            SetYVal(set, upper_, at, false);
    }
}

// Takes effect on the stored values only when RunLimits runs.
void Table::SetLimits(double limit, int code) {
    if (code == kLower)
        lower_ = limit;
    else if (code == kUpper)
        upper_ = limit;
    else
        throw EElement("Table SetLimits");
}

} // namespace console
