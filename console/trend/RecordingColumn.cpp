/*
 * Turns the text fields of one column into the narrowest store that holds them all. Append splits
 * a field into a whole-number code and its decimals; AppendCode brings that code and the column to
 * one scale, with Rescale and Widen rewriting the codes already kept, and Push stores it. When no
 * code fits, MakeReal turns the whole column into doubles, and it stays so. width_ names the one
 * store in use, and the others hold no values. Seal comes after the last Append and before
 * Extremes, which reads what Seal built.
 */
#include "console/trend/RecordingColumn.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace console {

namespace {

// The most digits a code is read with: beyond them the number is read as a double.
constexpr int kMostDigits = 18;
// Below 2^53 a whole number is exact as a double.
constexpr std::int64_t kExactWhole = std::int64_t{1} << 53;

// 18 digits stay below 10^18, which itself fits in 64 signed bits, so neither a code being read
// nor an entry here can overflow.
constexpr std::array<std::int64_t, kMostDigits + 1> kTens = [] {
    std::array<std::int64_t, kMostDigits + 1> tens{1};
    for (std::size_t k = 1; k < tens.size(); ++k)
        tens[k] = tens[k - 1] * 10;
    return tens;
}();

// Every power of ten up to 10^18 is exact as a double.
constexpr std::array<double, kMostDigits + 1> kExactTens = [] {
    std::array<double, kMostDigits + 1> tens{};
    double ten = 1;
    for (auto& t : tens) {
        t = ten;
        ten *= 10;
    }
    return tens;
}();

// Any number from_chars reads, with the digits after the separator (-1 for an exponent form).
bool ReadNumber(std::string_view field, double& value, int& decimals) {
    // Append lets through at most 64 characters, so the copy fits; a higher limit there needs a
    // longer buffer here.
    char text[64];
    std::size_t n = 0;
    std::size_t point = std::string_view::npos;
    bool exponent = false;
    for (char c : field) {
        // from_chars knows only '.', so the first ',' becomes one. A second separator stops the
        // reading short of the end, which refuses a field such as '1,234,5'.
        if (c == ',' && point == std::string_view::npos)
            c = '.';
        if (c == '.' && point == std::string_view::npos)
            point = n;
        exponent = exponent || c == 'e' || c == 'E';
        text[n++] = c;
    }
    const auto [end, error] = std::from_chars(text, text + n, value);
    if (error != std::errc() || end != text + n || !std::isfinite(value))
        return false;
    decimals = exponent                          ? -1
               : point == std::string_view::npos ? 0
                                                 : static_cast<int>(n - point - 1);
    return true;
}

// The narrowest width from `from` on that holds every code in low..high; Real when none does.
RecordingColumn::Width NarrowestFrom(RecordingColumn::Width from, std::int64_t low,
                                     std::int64_t high) {
    using Width = RecordingColumn::Width;
    const auto holds = [low, high](std::int64_t lowest, std::int64_t highest) {
        return low >= lowest && high <= highest;
    };
    // A width is never narrowed again, so Short serves only a column that is still Short. Code
    // 32767 stays Short, 32768 takes Medium and 8388608 takes Long.
    if (from == Width::Short &&
        holds(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()))
        return Width::Short;
    if (from <= Width::Medium && holds(-(1 << 23), (1 << 23) - 1))
        return Width::Medium;
    if (from <= Width::Long &&
        holds(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
        return Width::Long;
    return Width::Real;
}

} // namespace

void RecordingColumn::Reserve(std::size_t rows) {
    // Kept because Widen and MakeReal start a new store, which needs the same room.
    reserved_ = rows;
    switch (width_) {
    case Width::Short:
        shorts_.values.reserve(rows);
        break;
    case Width::Medium:
        mediums_.values.reserve(rows);
        break;
    case Width::Long:
        longs_.values.reserve(rows);
        break;
    case Width::Real:
        reals_.values.reserve(rows);
        break;
    }
}

std::int64_t RecordingColumn::Code(std::size_t row) const {
    switch (width_) {
    case Width::Short:
        return shorts_.values[row];
    case Width::Medium:
        return mediums_.values[row];
    case Width::Long:
        return longs_.values[row];
    case Width::Real:
        break;
    }
    return 0;
}

bool RecordingColumn::NegativeZero(std::size_t row) const {
    return std::binary_search(negativeZeros_.begin(), negativeZeros_.end(), row);
}

bool RecordingColumn::Append(std::string_view field) {
    while (!field.empty() && field.front() == ' ')
        field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ')
        field.remove_suffix(1);
    if (field.empty() || field.size() > 64)
        return false;
    // The logger's form: an optional minus, digits, one separator and more digits.
    std::size_t i = field.front() == '-' ? 1 : 0;
    const bool negative = i == 1;
    std::int64_t code = 0;
    int digits = 0;
    int after = -1;
    // '-12,50' ends with code 1250, digits 4 and after 2. A 19th digit, a second separator or
    // another character breaks out with i short of the end. Leading zeros count as digits.
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c >= '0' && c <= '9') {
            if (++digits > kMostDigits)
                break;
            code = code * 10 + (c - '0');
            if (after >= 0)
                ++after;
        } else if ((c == '.' || c == ',') && after < 0) {
            after = 0;
        } else {
            break;
        }
    }
    // from_chars takes what has no exact code: '1e3', or 9007199254740992, which is 2^53. A lone
    // '-' comes here too and is refused before the column is changed.
    if (i < field.size() || digits == 0 || code >= kExactWhole) {
        double value = 0;
        int written = 0;
        if (!ReadNumber(field, value, written))
            return false;
        if (decimals_ >= 0)
            decimals_ = written < 0 ? -1 : std::max(decimals_, written);
        MakeReal();
        reals_.values.push_back(value);
        ++rows_;
        return true;
    }
    const int written = std::max(after, 0);
    if (decimals_ >= 0)
        decimals_ = std::max(decimals_, written);
    // AppendCode refuses before it stores the value, so on false the row is still to be added. The
    // minus goes along separately, since a whole number has no -0.
    if (width_ != Width::Real && AppendCode(negative ? -code : code, written, negative))
        return true;
    MakeReal();
    // The code is below 2^53 and the power exact, so this one division rounds as reading the text
    // would. The sign is put on afterwards, so '-0' gives -0 here too.
    const double value = static_cast<double>(code) / kExactTens[static_cast<std::size_t>(written)];
    reals_.values.push_back(negative ? -value : value);
    ++rows_;
    return true;
}

// AppendCode has already scaled the code and widened the store, so the casts lose nothing. The
// first row sets both bounds, whatever they held.
void RecordingColumn::Push(std::int64_t code) {
    if (rows_ == 0 || code < lowestCode_)
        lowestCode_ = code;
    if (rows_ == 0 || code > highestCode_)
        highestCode_ = code;
    ++rows_;
    switch (width_) {
    case Width::Short:
        shorts_.values.push_back(static_cast<std::int16_t>(code));
        break;
    case Width::Medium:
        mediums_.values.push_back(static_cast<std::int32_t>(code));
        break;
    case Width::Long:
        longs_.values.push_back(static_cast<std::int32_t>(code));
        break;
    case Width::Real:
        break;
    }
}

bool RecordingColumn::AppendCode(std::int64_t code, int digits, bool negative) {
    // More decimals than the column has rescale the column; fewer rescale the code: at two
    // decimals '7' becomes 700.
    if (digits > scale_ && !Rescale(digits))
        return false;
    if (digits < scale_ &&
        __builtin_mul_overflow(code, kTens[static_cast<std::size_t>(scale_ - digits)], &code))
        return false;
    // Every code kept fits the width: only the new one can ask for more.
    if (const Width width = NarrowestFrom(width_, code, code); width != width_) {
        if (width == Width::Real)
            return false;
        Widen(width);
    }
    // Push has not counted the value yet, so Rows() is its own row. Rows go in ascending, which
    // the binary search in NegativeZero relies on.
    if (negative && code == 0)
        negativeZeros_.push_back(Rows());
    Push(code);
    return true;
}

bool RecordingColumn::Rescale(int digits) {
    const std::int64_t ten = kTens[static_cast<std::size_t>(digits - scale_)];
    std::int64_t low = 0, high = 0;
    // ten is positive, so the products of the lowest and highest code bound those of all the
    // others. Both checks come before any change, so a refusal leaves the column as it was.
    if (__builtin_mul_overflow(lowestCode_, ten, &low) ||
        __builtin_mul_overflow(highestCode_, ten, &high))
        return false;
    const Width width = NarrowestFrom(width_, low, high);
    if (width == Width::Real)
        return false;
    // Widening comes before multiplying, as the products may not fit the old width: 4000 with one
    // decimal more is 40000, beyond Short.
    if (width != width_)
        Widen(width);
    switch (width_) {
    case Width::Short:
        for (auto& code : shorts_.values)
            code = static_cast<std::int16_t>(code * ten);
        break;
    case Width::Medium:
        for (std::size_t row = 0; row < mediums_.values.size(); ++row)
            mediums_.values.set(row, static_cast<std::int32_t>(mediums_.values[row] * ten));
        break;
    case Width::Long:
        for (auto& code : longs_.values)
            code = static_cast<std::int32_t>(code * ten);
        break;
    case Width::Real:
        break;
    }
    // Bounds, scale and divisor change together with the codes, so each value reads as before: 15
    // / 10 becomes 150 / 100.
    lowestCode_ = low;
    highestCode_ = high;
    scale_ = digits;
    divisor_ = kExactTens[static_cast<std::size_t>(digits)];
    return true;
}

void RecordingColumn::Widen(Width width) {
    const std::size_t rows = Rows();
    const std::size_t room = std::max(reserved_, rows);
    if (width == Width::Medium) {
        Codes24 wide;
        wide.reserve(room);
        for (std::size_t row = 0; row < rows; ++row)
            wide.push_back(static_cast<std::int32_t>(Code(row)));
        mediums_.values = std::move(wide);
    } else {
        std::vector<std::int32_t> wide;
        wide.reserve(room);
        for (std::size_t row = 0; row < rows; ++row)
            wide.push_back(static_cast<std::int32_t>(Code(row)));
        longs_.values.swap(wide);
    }
    // Swapping with an empty vector gives the memory back, which clear() would not. width_ changes
    // last, because Code reads the old store by it.
    if (width_ == Width::Short)
        std::vector<std::int16_t>().swap(shorts_.values);
    if (width_ == Width::Medium)
        mediums_.values = Codes24();
    width_ = width;
}

void RecordingColumn::MakeReal() {
    if (width_ == Width::Real)
        return;
    std::vector<double> reals;
    reals.reserve(std::max(reserved_, Rows()));
    // Value needs the codes, divisor_ and negativeZeros_ as they were, so the stores are emptied
    // and width_ is set only afterwards.
    for (std::size_t row = 0; row < Rows(); ++row)
        reals.push_back(Value(row));
    reals_.values.swap(reals);
    std::vector<std::int16_t>().swap(shorts_.values);
    mediums_.values = Codes24();
    std::vector<std::int32_t>().swap(longs_.values);
    std::vector<std::size_t>().swap(negativeZeros_);
    width_ = Width::Real;
}

// Only the store in use is built. A later Append could rescale the values or move them to another
// store, leaving these extremes behind.
void RecordingColumn::Seal() {
    switch (width_) {
    case Width::Short:
        shorts_.extremes.Build(shorts_.values);
        break;
    case Width::Medium:
        mediums_.extremes.Build(mediums_.values);
        break;
    case Width::Long:
        longs_.extremes.Build(longs_.values);
        break;
    case Width::Real:
        reals_.extremes.Build(reals_.values);
        break;
    }
}

std::pair<std::size_t, std::size_t> RecordingColumn::Extremes(std::size_t first,
                                                              std::size_t last) const {
    // Codes can be compared in place of values, since one positive divisor serves the whole
    // column.
    switch (width_) {
    case Width::Short:
        return shorts_.extremes.Extremes(shorts_.values, first, last);
    case Width::Medium:
        return mediums_.extremes.Extremes(mediums_.values, first, last);
    case Width::Long:
        return longs_.extremes.Extremes(longs_.values, first, last);
    case Width::Real:
        break;
    }
    return reals_.extremes.Extremes(reals_.values, first, last);
}

// Counts capacity rather than size, so room reserved but not used is included.
std::size_t RecordingColumn::Bytes() const {
    return shorts_.values.capacity() * sizeof(std::int16_t) + shorts_.extremes.Bytes() +
           mediums_.values.capacity() * 3 + mediums_.extremes.Bytes() +
           longs_.values.capacity() * sizeof(std::int32_t) + longs_.extremes.Bytes() +
           reals_.values.capacity() * sizeof(double) + reals_.extremes.Bytes() +
           negativeZeros_.capacity() * sizeof(std::size_t);
}

} // namespace console
