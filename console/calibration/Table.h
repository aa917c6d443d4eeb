#pragma once

#include "console/calibration/Element.h"

#include <string>
#include <vector>

namespace console {

// A one-dimensional table: n words of w bytes from its offset; X is the breakpoint axis, Y the
// value range of the words.
class Table : public Element {
public:
    // EElement when the breakpoint axis has fewer than 2 points.
    Table(std::uint32_t groupWord, unsigned offset, const std::string& name, unsigned points,
          unsigned wordSize, const std::string& xName, double xMin, double xMax,
          const std::string& yName, double yMin, double yMax, const std::string& memo);

    double GetYVal(const Tabella& set, int i) const;
    // A value range of zero width writes nothing.
    void SetYVal(Tabella& set, double value, int i, bool log) const;

    unsigned Points() const { return points_; }
    unsigned WordSize() const { return wordSize_; }
    const std::string& XName() const { return xName_; }
    double XMin() const { return xMin_; }
    double XMax() const { return xMax_; }
    const std::string& YName() const { return yName_; }
    double YMin() const { return yMin_; }
    double YMax() const { return yMax_; }
    const std::vector<double>& XBreakpoints() const { return x_; }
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
    unsigned Position(int i) const;

    unsigned points_;
    unsigned wordSize_;
    std::string xName_;
    double xMin_;
    double xMax_;
    std::string yName_;
    double yMin_;
    double yMax_;
    std::vector<double> x_;
    // No operation but SetLimits sets them; until then they are the value range.
    double lower_;
    double upper_;
};

} // namespace console
