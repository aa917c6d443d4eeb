#pragma once

namespace console {

// A quantity's range from the device file (NOME_MIN, NOME_MAX): the scale of its axis and the
// bounds beyond which a value is drawn as a warning.
class TrendRange {
public:
    TrendRange(double min, double max);

    // The lower and the upper bound, whichever way round the device file gave them.
    double Low() const { return low_; }
    double High() const { return high_; }
    bool Outside(double value) const { return value < low_ || value > high_; }
    // The value moved onto the nearest bound, so that a warning stays on the axis.
    double Clamp(double value) const;
    // An axis of a range that has no width gets one around its value.
    double AxisLow() const;
    double AxisHigh() const;

private:
    double low_;
    double high_;
};

} // namespace console
