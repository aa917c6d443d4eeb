#pragma once

#include "console/trend/MinMaxPyramid.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace console {

// One column of a recording, kept small: the logger writes each value with a fixed count of
// decimals, so a value is kept as a whole number of its column's last digit, in 16 bits while
// every one fits and in 32 bits from the first that does not; only a column with a number that
// has no such form (an exponent, too many digits) keeps doubles. Each value reads back as the
// very double its text reads as: an exact whole number divided by an exact power of ten is
// rounded once, as the text is.
class RecordingColumn {
public:
    // Room for `rows` values, so that reading them in copies nothing.
    void Reserve(std::size_t rows);
    // The field as a number: '.' or ',' as the decimal separator, blanks around it allowed;
    // false when it is not a finite number.
    bool Append(std::string_view field);
    // Builds the extremes over what was appended.
    void Seal();

    std::size_t Rows() const;
    double Value(std::size_t row) const {
        switch (width_) {
        case Width::Short:
            return Decode(shorts_.values[row], row);
        case Width::Long:
            return Decode(longs_.values[row], row);
        case Width::Real:
            break;
        }
        return reals_.values[row];
    }
    // The digits after the decimal separator that the values were written with, the most of
    // any; -1 when some are in exponent form.
    int Decimals() const { return decimals_; }
    // The first row of the lowest and the first row of the highest value among [first, last).
    std::pair<std::size_t, std::size_t> Extremes(std::size_t first, std::size_t last) const;
    // What the values and their extremes take.
    std::size_t Bytes() const;

    enum class Width { Short, Long, Real };
    Width Kind() const { return width_; }

private:
    template <class T> struct Store {
        std::vector<T> values;
        MinMaxPyramid<T> extremes;
    };

    double Decode(std::int64_t code, std::size_t row) const {
        if (code == 0 && !negativeZeros_.empty())
            return NegativeZero(row) ? -0.0 : 0.0;
        return static_cast<double>(code) / divisor_;
    }
    bool NegativeZero(std::size_t row) const;
    // `code` at `digits` decimals onto the end; false when it cannot be coded.
    bool AppendCode(std::int64_t code, int digits, bool negative);
    bool Rescale(int digits);
    void Widen();
    void MakeReal();
    template <class T> void Push(Store<T>& store, std::int64_t code);

    Width width_ = Width::Short;
    Store<std::int16_t> shorts_;
    Store<std::int32_t> longs_;
    Store<double> reals_;
    // The coded values' decimals and the exact power of ten they are divided by.
    int scale_ = 0;
    double divisor_ = 1;
    int decimals_ = 0;
    std::size_t reserved_ = 0;
    // The lowest and highest code kept, to know whether a rescaled column still fits.
    std::int64_t lowestCode_ = 0;
    std::int64_t highestCode_ = 0;
    // "-0" and "-0,00" read as the double -0: the rows where a code 0 stands for it.
    std::vector<std::size_t> negativeZeros_;
};

} // namespace console
