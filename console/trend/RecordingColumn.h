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
// every one fits, widened to 24 bits and then to 32 at the first that does not; only a column
// with a number that has no such form (an exponent, too many digits) keeps doubles. Each value
// reads back as the very double its text reads as: an exact whole number divided by an exact power
// of ten is rounded once, as the text is.
class RecordingColumn {
public:
    // Room for `rows` values, so that reading them in copies nothing.
    void Reserve(std::size_t rows);
    // The field as a number: '.' or ',' as the decimal separator, blanks around it allowed;
    // false when it is not a finite number.
    bool Append(std::string_view field);
    // Builds the extremes over what was appended.
    void Seal();

    std::size_t Rows() const { return rows_; }
    double Value(std::size_t row) const {
        switch (width_) {
        case Width::Short:
            return Decode(shorts_.values[row], row);
        case Width::Medium:
            return Decode(mediums_.values[row], row);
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

    enum class Width { Short, Medium, Long, Real };
    Width Kind() const { return width_; }

private:
    // Codes of 24 bits, three bytes each: a day of values up to ±83 886.07 in 3/4 of 32 bits.
    class Codes24 {
    public:
        std::size_t size() const { return bytes_.size() / 3; }
        std::size_t capacity() const { return bytes_.capacity() / 3; }
        void reserve(std::size_t n) { bytes_.reserve(3 * n); }
        std::int32_t operator[](std::size_t i) const {
            const std::uint8_t* b = bytes_.data() + 3 * i;
            const std::uint32_t u = b[0] | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16;
            // The top byte's sign comes down with the shift.
            return static_cast<std::int32_t>(u << 8) >> 8;
        }
        void push_back(std::int32_t code) {
            const auto u = static_cast<std::uint32_t>(code);
            bytes_.insert(bytes_.end(),
                          {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                           static_cast<std::uint8_t>(u >> 16)});
        }
        void set(std::size_t i, std::int32_t code) {
            const auto u = static_cast<std::uint32_t>(code);
            bytes_[3 * i] = static_cast<std::uint8_t>(u);
            bytes_[3 * i + 1] = static_cast<std::uint8_t>(u >> 8);
            bytes_[3 * i + 2] = static_cast<std::uint8_t>(u >> 16);
        }

    private:
        std::vector<std::uint8_t> bytes_;
    };

    template <class Codes, class T> struct Store {
        Codes values;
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
    // The codes kept so far as codes of `width`, which holds them all.
    void Widen(Width width);
    void MakeReal();
    std::int64_t Code(std::size_t row) const;
    void Push(std::int64_t code);

    Width width_ = Width::Short;
    Store<std::vector<std::int16_t>, std::int16_t> shorts_;
    Store<Codes24, std::int32_t> mediums_;
    Store<std::vector<std::int32_t>, std::int32_t> longs_;
    Store<std::vector<double>, double> reals_;
    // The coded values' decimals and the exact power of ten they are divided by.
    int scale_ = 0;
    double divisor_ = 1;
    int decimals_ = 0;
    std::size_t reserved_ = 0;
    std::size_t rows_ = 0;
    // The lowest and highest code kept, to know whether a rescaled column still fits.
    std::int64_t lowestCode_ = 0;
    std::int64_t highestCode_ = 0;
    // "-0" and "-0,00" read as the double -0: the rows where a code 0 stands for it.
    std::vector<std::size_t> negativeZeros_;
};

} // namespace console
