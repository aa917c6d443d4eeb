/*
 * Shared base of the calibration objects: keeps the switching rules of the three axes and converts
 * between raw words in the set and physical values. A Store call records a rule for an axis; a
 * later Apply call, or ChosenTable, tests the rule's selector bit and takes alternative A when it
 * is set, B when it is clear. The results go through AxisFields pointers into fields the caller
 * supplies. An axis with no rule stored has selector bit -1, and applying it raises the caller's
 * message.
 */
#include "console/calibration/Element.h"

#include "console/calibration/Tabella.h"
#include "console/calibration/Table.h"
#include "console/config/NumberHelpers.h"

#include <algorithm>
#include <cmath>

namespace console {

namespace {

// The group word packs two things: 0x40000003 means group 3 with signed raw words.
constexpr std::uint32_t kGroupMask = 0xFFFF;
constexpr std::uint32_t kSignedBit = 1u << 30;

bool ValidWidth(unsigned width) {
    return width == 1 || width == 2 || width == 4;
}

// 2^(8w) - 1: the largest raw word of the width.
double FullScale(unsigned width) {
    return std::ldexp(1.0, static_cast<int>(8 * width)) - 1.0;
}

// Half the raw range, 128 for one byte: added to a signed word it gives 0..255, subtracted it goes
// back.
double SignOffset(unsigned width) {
    return std::ldexp(1.0, static_cast<int>(8 * width - 1));
}

// The unset index -1, an index past the end and an entry left empty by a load that stopped early
// all raise here, so callers get a valid reference.
const Element& ElementAt(const ElementArray& elements, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= elements.size() || !elements[index])
        throw EElement("Element index out of range");
    return *elements[static_cast<std::size_t>(index)];
}

} // namespace

Element::Element(int kind, std::uint32_t groupWord, unsigned offset, std::string name,
                 std::string memo)
    : kind_(kind), name_(std::move(name)), memo_(std::move(memo)),
      signed_((groupWord & kSignedBit) != 0), group_(groupWord & kGroupMask), offset_(offset) {}

// Any letter other than 'X' or 'Y' selects the Z rule.
const AxisRule& Element::Rule(char axis) const {
    return axis == 'X' ? x_ : axis == 'Y' ? y_ : z_;
}

AxisRule& Element::RuleOf(char axis) {
    return axis == 'X' ? x_ : axis == 'Y' ? y_ : z_;
}

bool Element::BitSet(std::uint32_t selector, int bit) {
    // The mask is 32 bits wide: a higher bit number tests as clear.
    return bit >= 0 && bit < 32 && (selector & (std::uint32_t{1} << bit)) != 0;
}

// An axis has one selector bit for all three kinds of rule, so the latest Store call decides the
// bit that each of them tests.
void Element::StoreOB(char axis, int bit, const std::string& nameA, double minA, double maxA,
                      const std::string& nameB, double minB, double maxB) {
    AxisRule& rule = RuleOf(axis);
    rule.selectorBit = bit;
    rule.a = {nameA, minA, maxA};
    rule.b = {nameB, minB, maxB};
}

void Element::StoreOBT(char axis, int bit, int tableA, int tableB) {
    AxisRule& rule = RuleOf(axis);
    rule.selectorBit = bit;
    rule.tableA = tableA;
    rule.tableB = tableB;
}

// The names share storage with those of StoreOB and replace them; the ranges stored there stay.
void Element::StoreOBV(char axis, int bit, int minA, int maxA, int minB, int maxB,
                       const std::string& nameA, const std::string& nameB) {
    AxisRule& rule = RuleOf(axis);
    rule.selectorBit = bit;
    rule.minVariableA = minA;
    rule.maxVariableA = maxA;
    rule.minVariableB = minB;
    rule.maxVariableB = maxB;
    rule.a.name = nameA;
    rule.b.name = nameB;
}

void Element::ApplyOB(char axis, std::uint32_t selector, AxisFields fields, const char* message) {
    const AxisRule& rule = RuleOf(axis);
    if (rule.selectorBit < 0)
        throw EElement(message);
    // The rule is checked before this point, so a missing one leaves the caller's fields as they
    // were.
    const AxisAlternative& chosen = BitSet(selector, rule.selectorBit) ? rule.a : rule.b;
    *fields.name = chosen.name;
    *fields.min = chosen.min;
    *fields.max = chosen.max;
}

// The reference points into the element array and is valid only as long as that entry lives.
const Table& Element::ChosenTable(char axis, std::uint32_t selector, const ElementArray& elements,
                                  const char* message) const {
    const AxisRule& rule = Rule(axis);
    if (rule.selectorBit < 0)
        throw EElement(message);
    const int index = BitSet(selector, rule.selectorBit) ? rule.tableA : rule.tableB;
    // The pointer form of dynamic_cast gives null for a map or a variable, which becomes an
    // EElement instead of std::bad_cast.
    const auto* table = dynamic_cast<const Table*>(&ElementAt(elements, index));
    if (!table)
        throw EElement("Source is not a Table");
    return *table;
}

void Element::ApplyOBV(char axis, std::uint32_t selector, const ElementArray& elements,
                       const Tabella& set, AxisFields fields, const char* message) {
    const AxisRule& rule = RuleOf(axis);
    if (rule.selectorBit < 0)
        throw EElement(message);
    const bool a = BitSet(selector, rule.selectorBit);
    // Only a Variable answers GetMinMax; the others raise before anything changes.
    const double min =
        ElementAt(elements, a ? rule.minVariableA : rule.minVariableB).GetMinMax(set);
    const double max =
        ElementAt(elements, a ? rule.maxVariableA : rule.maxVariableB).GetMinMax(set);
    *fields.name = a ? rule.a.name : rule.b.name;
    *fields.min = min;
    *fields.max = max;
}

std::vector<double> Element::Breakpoints(unsigned count, double min, double max) {
    std::vector<double> points(count);
    // Five points over 0..100 give a step of 25. A single point sits at min, and the zero step
    // avoids a division by zero.
    const double step = count > 1 ? (max - min) / static_cast<double>(count - 1) : 0.0;
    for (unsigned i = 0; i < count; ++i)
        points[i] = min + step * static_cast<double>(i);
    return points;
}

void Element::FillFromTable(std::vector<double>& breakpoints, AxisFields fields,
                            const Table& source, const Tabella& set) {
    const auto count = static_cast<unsigned>(breakpoints.size());
    // Points the source does not cover keep their old values, subject to the pass below.
    const unsigned copied = std::min(count, source.Points());
    *fields.name = source.YName();
    for (unsigned i = 0; i < copied; ++i)
        breakpoints[i] = source.GetYVal(set, static_cast<int>(i));
    // Old points 0, 10, 20, 30, 40 with source values 5, 50, 45 become 5, 50, 45, 30, 40 and then
    // 5, 50, 50, 50, 50, so the range is 5..50. The negated test also replaces a NaN by its
    // predecessor.
    for (unsigned i = 1; i < count; ++i)
        if (!(breakpoints[i] >= breakpoints[i - 1]))
            breakpoints[i] = breakpoints[i - 1];
    if (count > 0) {
        *fields.min = breakpoints.front();
        *fields.max = breakpoints.back();
    }
}

double Element::ReadValue(const Tabella& set, unsigned position, unsigned width, double min,
                          double max, const char* sizeMessage) const {
    if (!ValidWidth(width))
        throw EElement(sizeMessage);
    const int at = static_cast<int>(position);
    std::uint64_t u = 0;
    if (signed_) {
        const std::int64_t r = set.ReadSignedWord(width, at);
        // Shifts the signed word so that the lowest one maps to min: for one byte -128 becomes 0,
        // 0 becomes 128 and 127 becomes 255. The sum is made in 64 bits because a four-byte word
        // would overflow 32.
        u = static_cast<std::uint64_t>(r + static_cast<std::int64_t>(SignOffset(width)));
    } else {
        u = set.ReadWord(width, at);
    }
    const long double full = FullScale(width);
    // One byte over 0..10 with u = 51 gives 51 / 255 * 10 = 2.
    const long double value = static_cast<long double>(min) +
                              static_cast<long double>(u) * (1.0L / full) *
                                  (static_cast<long double>(max) - static_cast<long double>(min));
    return static_cast<double>(value);
}

void Element::WriteValue(Tabella& set, unsigned position, unsigned width, double min, double max,
                         double value, bool log, const char* sizeMessage) const {
    if (!ValidWidth(width))
        throw EElement(sizeMessage);
    // Written as a negation so that a NaN is stored as min too.
    if (!(value >= min))
        value = min;
    if (value > max)
        value = max;
    // The inverse of ReadValue: 2 in 0..10 with one byte gives q = 51, stored as 51 unsigned or as
    // 51 - 128 = -77 signed. Clamping first keeps q within 0 and full scale.
    const double q = (value - min) * FullScale(width) / (max - min);
    const int at = static_cast<int>(position);
    if (signed_)
        set.WriteSignedWord(width, at, RoundToInt(q - SignOffset(width)), log);
    else
        set.WriteWord(width, at, RoundToUInt(q), log);
}

int Element::Decimals(unsigned width, double min, double max, const char* sizeMessage) {
    if (!ValidWidth(width))
        throw EElement(sizeMessage);
    // The step of one raw unit, taken over 2^(8w) steps.
    const double step = (max - min) / std::ldexp(1.0, static_cast<int>(8 * width));
    // An empty or reversed range has no usable step; returning here keeps it out of the division
    // and the logarithm.
    if (!(step > 0))
        return 0;
    // One byte over 0..1 has a step of 1/256, and log10(256) + 1 = 3.4 gives 3 decimals. A step of
    // 100 gives -1, which becomes 0.
    const double d = std::trunc(std::log10(1.0 / step) + 1.0);
    return d >= 0 ? static_cast<int>(d) : 0;
}

} // namespace console
