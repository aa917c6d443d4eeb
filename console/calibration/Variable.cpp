/*
 * Implements a single calibration word that is read and written as a value between its minimum and
 * maximum. GetVal and SetVal convert through Element with the current range; RunOB, RunOBV and
 * RunMinMax work on that range, and RunLimits pulls a stored value back to the limits given by
 * SetLimits. Operation codes select an axis, and since a scalar has just X, codes for Y or Z, for
 * tables or for arrays are refused with EElement.
 */
#include "console/calibration/Variable.h"

#include "console/calibration/Tabella.h"

namespace console {

namespace {

// RunMinMax accepts 1 and 2, RunLimits and SetLimits accept 17 and 18; 7 to 16 belong to the OB,
// array, OBT and OBV operations.
constexpr int kXMin = 1, kXMax = 2;
constexpr int kOBX = 7, kOBY = 8, kOBZ = 9;
constexpr int kArrayX = 10, kArrayY = 11;
constexpr int kOBTX = 12, kOBTY = 13;
constexpr int kOBVX = 14, kOBVY = 15, kOBVZ = 16;
constexpr int kLower = 17, kUpper = 18;

const char kWordSize[] = "Var word size";

} // namespace

Variable::Variable(std::uint32_t groupWord, unsigned offset, const std::string& name,
                   unsigned wordSize, const std::string& valueName, double min, double max,
                   const std::string& memo)
    : Element(kVariable, groupWord, offset, name, memo), wordSize_(wordSize), valueName_(valueName),
      min_(min), max_(max), lower_(min), upper_(max) {}

double Variable::GetVal(const Tabella& set) const {
    return ReadValue(set, Offset(), wordSize_, min_, max_, kWordSize);
}

void Variable::SetVal(Tabella& set, double value, bool log) const {
    // The test is for exact equality: a reversed range, with the maximum below the minimum, still
    // goes on to WriteValue.
    if (max_ == min_)
        return;
    WriteValue(set, Offset(), wordSize_, min_, max_, value, log, kWordSize);
}

void Variable::SetOB(int code, int bit, const std::string& nameA, double minA, double maxA,
                     const std::string& nameB, double minB, double maxB) {
    // A code outside 7 to 9 matches no branch and is ignored, whereas RunMinMax and SetLimits
    // throw on a code they do not know.
    if (code == kOBX)
        StoreOB('X', bit, nameA, minA, maxA, nameB, minB, maxB);
    else if (code == kOBY)
        throw EElement("Variable::SetOB Y");
    else if (code == kOBZ)
        throw EElement("Variable::SetOB Z");
}

void Variable::SetOBT(int code, int, int, int) {
    if (code == kOBTX)
        throw EElement("Variable::SetOBT X");
    if (code == kOBTY)
        throw EElement("Variable::SetOBT Y");
}

void Variable::SetOBV(int code, int bit, int minA, int maxA, int minB, int maxB,
                      const std::string& nameA, const std::string& nameB) {
    if (code == kOBVX)
        StoreOBV('X', bit, minA, maxA, minB, maxB, nameA, nameB);
    else if (code == kOBVY)
        throw EElement("Variable::SetOBV Y");
    else if (code == kOBVZ)
        throw EElement("Variable::SetOBV Z");
}

void Variable::RunOB(int code, std::uint32_t selector) {
    // ApplyOB gets the addresses of this object's name and range, so later GetVal calls work with
    // whatever it stores there.
    if (code == kOBX)
        ApplyOB('X', selector, {&valueName_, &min_, &max_}, "Variable::RunOB X");
    else if (code == kOBY)
        throw EElement("Variable::RunOB Y");
    else if (code == kOBZ)
        throw EElement("Variable::RunOB Z");
}

void Variable::RunOBT(int code, std::uint32_t, const ElementArray&, Tabella&) {
    if (code == kOBTX)
        throw EElement("Variable::RunOBT X");
    if (code == kOBTY)
        throw EElement("Variable::RunOBT Y");
}

void Variable::RunOBV(int code, std::uint32_t selector, const ElementArray& elements,
                      Tabella& set) {
    if (code == kOBVX)
        ApplyOBV('X', selector, elements, set, {&valueName_, &min_, &max_}, "Variable::RunOBV X");
    else if (code == kOBVY)
        throw EElement("Variable::RunOBV Y");
    else if (code == kOBVZ)
        throw EElement("Variable::RunOBV Z");
}

void Variable::RunMinMax(int code, double value) {
    // Moves one end of the range and leaves the limits alone: with a range of 0 to 100, a new
    // maximum of 50 keeps upper_ at 100.
    if (code == kXMin)
        min_ = value;
    else if (code == kXMax)
        max_ = value;
    else
        throw EElement("Variable::RunMinMax");
}

void Variable::RunArray(int code, const Table&, Tabella&) {
    if (code == kArrayX || code == kArrayY)
        throw EElement("Variable::RunArray");
}

double Variable::GetMinMax(const Tabella& set) const {
    return GetVal(set);
}

std::int64_t Variable::GetBinImg(const Tabella& set) const {
    const int at = static_cast<int>(Offset());
    // Takes the word as stored, without the range conversion that GetVal applies.
    if (Signed())
        return set.ReadSignedWord(wordSize_, at);
    return set.ReadWord(wordSize_, at);
}

int Variable::GetDecimals() const {
    return Decimals(wordSize_, min_, max_, "Variable word size");
}

void Variable::RunLimits(int code, Tabella& set) {
    if (code != kLower && code != kUpper)
        throw EElement("Variable RunLimits");
    const double value = GetVal(set);
    // The negated comparison makes NaN count as too low, so it is replaced as well. With lower_ at
    // 10, a value of 8 is overwritten with 10, while exactly 10 is left alone.
    if (code == kLower && !(value >= lower_))
        SetVal(set, lower_, false);
    else if (code == kUpper && value > upper_)
        SetVal(set, upper_, false);
}

void Variable::SetLimits(double limit, int code) {
    if (code == kLower)
        lower_ = limit;
    else if (code == kUpper)
        upper_ = limit;
    else
        throw EElement("Variable SetLimits");
}

} // namespace console
