#pragma once

#include "console/calibration/Element.h"

#include <string>

namespace console {

// A scalar: one word of w bytes at its offset; its only axis X is its value range.
class Variable : public Element {
public:
    Variable(std::uint32_t groupWord, unsigned offset, const std::string& name, unsigned wordSize,
             const std::string& valueName, double min, double max, const std::string& memo);

    double GetVal(const Tabella& set) const;
    // A value range of zero width writes nothing.
    void SetVal(Tabella& set, double value, bool log) const;

    unsigned WordSize() const { return wordSize_; }
    const std::string& ValueName() const { return valueName_; }
    double Min() const { return min_; }
    double Max() const { return max_; }
    double LowerLimit() const { return lower_; }
    double UpperLimit() const { return upper_; }

    void SetOB(int code, int bit, const std::string& nameA, double minA, double maxA,
               const std::string& nameB, double minB, double maxB) override;
    void SetOBT(int code, int bit, int tableA, int tableB) override;
    void SetOBV(int code, int bit, int minA, int maxA, int minB, int maxB, const std::string& nameA,
                const std::string& nameB) override;
    void RunOB(int code, std::uint32_t selector) override;
    void RunOBT(int code, std::uint32_t selector, const ElementArray& elements,
                Tabella& set) override;
    void RunOBV(int code, std::uint32_t selector, const ElementArray& elements,
                Tabella& set) override;
    void RunMinMax(int code, double value) override;
    void RunArray(int code, const Table& source, Tabella& set) override;
    double GetMinMax(const Tabella& set) const override;
    std::int64_t GetBinImg(const Tabella& set) const override;
    int GetDecimals() const override;
    void RunLimits(int code, Tabella& set) override;
    void SetLimits(double limit, int code) override;

private:
    unsigned wordSize_;
    std::string valueName_;
    double min_;
    double max_;
    // No operation but SetLimits sets them; until then they are the value range.
    double lower_;
    double upper_;
};

} // namespace console
