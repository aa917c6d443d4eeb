/*
 * Presents a grid of words in a Tabella as physical Z values over an X and a Y axis. The
 * constructor fixes the layout; the Set calls store alternatives for an axis, and the matching Run
 * calls later apply one, with an integer code picking the axis. Cell access goes through Position,
 * which finds the word, and the current Z range, which scales it, so a change of zMin_ or zMax_
 * changes what the same stored words mean. The limits are kept apart from that range and act on
 * cells only in RunLimits.
 */
#include "console/calibration/Map.h"

#include "console/calibration/Tabella.h"

namespace console {

namespace {

constexpr int kXMin = 1, kXMax = 2, kYMin = 3, kYMax = 4, kZMin = 5, kZMax = 6;
constexpr int kOBX = 7, kOBY = 8, kOBZ = 9;
constexpr int kArrayX = 10, kArrayY = 11;
constexpr int kOBTX = 12, kOBTY = 13;
constexpr int kOBVX = 14, kOBVY = 15, kOBVZ = 16;
// Table numbers its limit codes 19 and 20, so a code meant for one class makes the other's
// RunLimits and SetLimits throw.
constexpr int kLower = 21, kUpper = 22;

const char kWordSize[] = "Map word size";

} // namespace

// A word size above 4 becomes 1, while 0 to 4 is kept as given. lower_ and upper_ start as the Z
// range but do not follow later changes to it.
Map::Map(std::uint32_t groupWord, unsigned offset, const std::string& name, unsigned nx,
         unsigned ny, unsigned wordSize, const std::string& xName, double xMin, double xMax,
         const std::string& yName, double yMin, double yMax, const std::string& zName, double zMin,
         double zMax, const std::string& memo)
    : Element(kMap, groupWord, offset, name, memo), nx_(nx), ny_(ny),
      wordSize_(wordSize > 4 ? 1 : wordSize), xName_(xName), xMin_(xMin), xMax_(xMax),
      yName_(yName), yMin_(yMin), yMax_(yMax), zName_(zName), zMin_(zMin), zMax_(zMax),
      lower_(zMin), upper_(zMax) {
    // One point would make the breakpoint step divide by zero.
    if (nx < 2)
        throw EElement("Map X points");
    if (ny < 2)
        throw EElement("Map Y points");
    x_ = Breakpoints(nx_, xMin_, xMax_);
    y_ = Breakpoints(ny_, yMin_, yMax_);
}

// Cells lie row by row with X running fastest. With offset 100, nx_ 8 and 2-byte words, cell (3,
// 2) is at 100 + (2 * 8 + 3) * 2 = 138.
unsigned Map::Position(int i, int j) const {
    return Offset() + (static_cast<unsigned>(j) * nx_ + static_cast<unsigned>(i)) * wordSize_;
}

double Map::GetZVal(const Tabella& set, int i, int j) const {
    // Position does no range check: i equal to nx_ would give the first cell of the next row
    // instead of an error, so both indexes are tested first.
    if (i < 0 || static_cast<unsigned>(i) >= nx_ || j < 0 || static_cast<unsigned>(j) >= ny_)
        throw EElement("Map::GetZVal Out of range");
    return ReadValue(set, Position(i, j), wordSize_, zMin_, zMax_, kWordSize);
}

void Map::SetZVal(Tabella& set, double value, int i, int j, bool log) const {
    if (i < 0 || static_cast<unsigned>(i) >= nx_)
        throw EElement("Map::SetZVal Out of range");
    if (j < 0 || static_cast<unsigned>(j) >= ny_)
        throw EElement("Map::SetZVal Out of range");
    // With an empty, reversed or NaN Z range the write is dropped silently, though a bad index has
    // already thrown by then.
    if (!(zMax_ > zMin_))
        return;
    WriteValue(set, Position(i, j), wordSize_, zMin_, zMax_, value, log, kWordSize);
}

void Map::SetOB(int code, int bit, const std::string& nameA, double minA, double maxA,
                const std::string& nameB, double minB, double maxB) {
    if (code == kOBX)
        StoreOB('X', bit, nameA, minA, maxA, nameB, minB, maxB);
    else if (code == kOBY)
        StoreOB('Y', bit, nameA, minA, maxA, nameB, minB, maxB);
    else if (code == kOBZ)
        StoreOB('Z', bit, nameA, minA, maxA, nameB, minB, maxB);
}

void Map::SetOBT(int code, int bit, int tableA, int tableB) {
    if (code == kOBTX)
        StoreOBT('X', bit, tableA, tableB);
    else if (code == kOBTY)
        StoreOBT('Y', bit, tableA, tableB);
    else if (code == kOBZ)
        throw EElement("Map::SetOBT Z");
}

void Map::SetOBV(int code, int bit, int minA, int maxA, int minB, int maxB,
                 const std::string& nameA, const std::string& nameB) {
    if (code == kOBVX)
        StoreOBV('X', bit, minA, maxA, minB, maxB, nameA, nameB);
    else if (code == kOBVY)
        StoreOBV('Y', bit, minA, maxA, minB, maxB, nameA, nameB);
    else if (code == kOBVZ)
        StoreOBV('Z', bit, minA, maxA, minB, maxB, nameA, nameB);
}

void Map::RunOB(int code, std::uint32_t selector) {
    // ApplyOB gets pointers to the axis's own fields, so the breakpoints are rebuilt after it from
    // whatever range they then hold. Z has no breakpoints to rebuild.
    if (code == kOBX) {
        ApplyOB('X', selector, {&xName_, &xMin_, &xMax_}, "Map::RunOB X");
        x_ = Breakpoints(nx_, xMin_, xMax_);
    } else if (code == kOBY) {
        ApplyOB('Y', selector, {&yName_, &yMin_, &yMax_}, "Map::RunOB Y");
        y_ = Breakpoints(ny_, yMin_, yMax_);
    } else if (code == kOBZ) {
        ApplyOB('Z', selector, {&zName_, &zMin_, &zMax_}, "Map::RunOB Z");
    }
}

void Map::RunOBT(int code, std::uint32_t selector, const ElementArray& elements, Tabella& set) {
    if (code == kOBTX)
        RunArray(kArrayX, ChosenTable('X', selector, elements, "Map::RunOBT X"), set);
    else if (code == kOBTY)
        RunArray(kArrayY, ChosenTable('Y', selector, elements, "Map::RunOBT Y"), set);
}

void Map::RunOBV(int code, std::uint32_t selector, const ElementArray& elements, Tabella& set) {
    if (code == kOBVX)
        ApplyOBV('X', selector, elements, set, {&xName_, &xMin_, &xMax_}, "Map::RunOBV X");
    else if (code == kOBVY)
        ApplyOBV('Y', selector, elements, set, {&yName_, &yMin_, &yMax_}, "Map::RunOBV Y");
    else if (code == kOBVZ)
        ApplyOBV('Z', selector, elements, set, {&zName_, &zMin_, &zMax_}, "Map::RunOBV Z");
}

// Each end arrives by itself, so an axis can pass through a mixed range: going from 0..100 to
// 200..400, the minimum alone gives 200..100 until the maximum follows. X and Y breakpoints are
// rebuilt at each step, and unknown codes are ignored.
void Map::RunMinMax(int code, double value) {
    switch (code) {
    case kXMin:
        xMin_ = value;
        x_ = Breakpoints(nx_, xMin_, xMax_);
        break;
    case kXMax:
        xMax_ = value;
        x_ = Breakpoints(nx_, xMin_, xMax_);
        break;
    case kYMin:
        yMin_ = value;
        y_ = Breakpoints(ny_, yMin_, yMax_);
        break;
    case kYMax:
        yMax_ = value;
        y_ = Breakpoints(ny_, yMin_, yMax_);
        break;
    case kZMin:
        zMin_ = value;
        break;
    case kZMax:
        zMax_ = value;
        break;
    default:
        break;
    }
}

void Map::RunArray(int code, const Table& source, Tabella& set) {
    if (code == kArrayX)
        FillFromTable(x_, {&xName_, &xMin_, &xMax_}, source, set);
    else if (code == kArrayY)
        FillFromTable(y_, {&yName_, &yMin_, &yMax_}, source, set);
}

double Map::GetMinMax(const Tabella&) const {
    throw EElement("Map::GetMinMax");
}

std::int64_t Map::GetBinImg(const Tabella&) const {
    throw EElement("Map::GetBinImg");
}

int Map::GetDecimals() const {
    return Decimals(wordSize_, zMin_, zMax_, kWordSize);
}

void Map::RunLimits(int code, Tabella& set) {
    if (code != kLower && code != kUpper)
        throw EElement("Map RunLimit");
    for (unsigned i = 0; i < nx_; ++i)
        for (unsigned j = 0; j < ny_; ++j) {
            const int x = static_cast<int>(i);
            const int y = static_cast<int>(j);
            const double value = GetZVal(set, x, y);
            // The negated test also catches NaN, which is replaced by lower_. A cell equal to a
            // limit is left alone, and log is false so that clamping asks for no change log entry.
            if (code == kLower && !(value >= lower_))
                SetZVal(set, lower_, x, y, false);
            else if (code == kUpper && value > upper_)
                SetZVal(set, upper_, x, y, false);
        }
}

// Only stores the limit; cells change when RunLimits is called.
void Map::SetLimits(double limit, int code) {
    if (code == kLower)
        lower_ = limit;
    else if (code == kUpper)
        upper_ = limit;
    else
        throw EElement("Map SetLimits");
}

} // namespace console
