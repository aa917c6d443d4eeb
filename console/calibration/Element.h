#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace console {

class Element;
class Table;
class Tabella;

// Every error of the calibration objects.
class EElement : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The descriptor's items in record order; an entry stays empty when loading stopped early.
using ElementArray = std::vector<std::unique_ptr<Element>>;

// One of the two descriptions an axis can be switched between.
struct AxisAlternative {
    std::string name;
    double min = 0.0;
    double max = 1.0;
};

// The rule state of one axis: the selector bit and what each alternative takes its name, range
// or breakpoints from.
struct AxisRule {
    int selectorBit = -1;
    AxisAlternative a;
    AxisAlternative b;
    int tableA = -1;
    int tableB = -1;
    int minVariableA = -1;
    int maxVariableA = -1;
    int minVariableB = -1;
    int maxVariableB = -1;
};

// A calibration object: a table, a map or a variable stored as big-endian words at an offset of
// the calibration set's current block. It holds no image bytes itself.
class Element {
public:
    static constexpr int kNone = 0;
    static constexpr int kTable = 1;
    static constexpr int kMap = 2;
    static constexpr int kVariable = 3;

    virtual ~Element() = default;

    int Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    const std::string& Memo() const { return memo_; }
    bool Signed() const { return signed_; }
    unsigned Group() const { return group_; }
    unsigned Offset() const { return offset_; }
    // 'X', 'Y' or 'Z'.
    const AxisRule& Rule(char axis) const;

    virtual void SetOB(int code, int bit, const std::string& nameA, double minA, double maxA,
                       const std::string& nameB, double minB, double maxB) = 0;
    virtual void SetOBT(int code, int bit, int tableA, int tableB) = 0;
    virtual void SetOBV(int code, int bit, int minA, int maxA, int minB, int maxB,
                        const std::string& nameA, const std::string& nameB) = 0;
    virtual void RunOB(int code, std::uint32_t selector) = 0;
    virtual void RunOBT(int code, std::uint32_t selector, const ElementArray& elements,
                        Tabella& set) = 0;
    virtual void RunOBV(int code, std::uint32_t selector, const ElementArray& elements,
                        Tabella& set) = 0;
    virtual void RunMinMax(int code, double value) = 0;
    virtual void RunArray(int code, const Table& source, Tabella& set) = 0;
    virtual double GetMinMax(const Tabella& set) const = 0;
    virtual std::int64_t GetBinImg(const Tabella& set) const = 0;
    virtual int GetDecimals() const = 0;
    virtual void RunLimits(int code, Tabella& set) = 0;
    virtual void SetLimits(double limit, int code) = 0;

protected:
    // The current fields of one axis that the rules switch.
    struct AxisFields {
        std::string* name;
        double* min;
        double* max;
    };

    Element(int kind, std::uint32_t groupWord, unsigned offset, std::string name, std::string memo);

    AxisRule& RuleOf(char axis);
    static bool BitSet(std::uint32_t selector, int bit);

    void StoreOB(char axis, int bit, const std::string& nameA, double minA, double maxA,
                 const std::string& nameB, double minB, double maxB);
    void StoreOBT(char axis, int bit, int tableA, int tableB);
    void StoreOBV(char axis, int bit, int minA, int maxA, int minB, int maxB,
                  const std::string& nameA, const std::string& nameB);
    // Takes alternative A or B into the fields; `message` when the axis has no selector bit.
    void ApplyOB(char axis, std::uint32_t selector, AxisFields fields, const char* message);
    // The source table of the chosen alternative; `message` when the axis has no selector bit.
    const Table& ChosenTable(char axis, std::uint32_t selector, const ElementArray& elements,
                             const char* message) const;
    void ApplyOBV(char axis, std::uint32_t selector, const ElementArray& elements,
                  const Tabella& set, AxisFields fields, const char* message);

    // min + (max - min) / (k - 1) * i for i = 0..k-1.
    static std::vector<double> Breakpoints(unsigned count, double min, double max);
    // Copies the source table's values into the breakpoints, then makes them non-decreasing
    // and takes the axis range from the ends.
    static void FillFromTable(std::vector<double>& breakpoints, AxisFields fields,
                              const Table& source, const Tabella& set);

    // Raw word at `position` mapped onto min..max; `sizeMessage` for a width not 1, 2 or 4.
    double ReadValue(const Tabella& set, unsigned position, unsigned width, double min, double max,
                     const char* sizeMessage) const;
    // Clamps to min..max and stores the nearest raw word; nothing is written on an error.
    void WriteValue(Tabella& set, unsigned position, unsigned width, double min, double max,
                    double value, bool log, const char* sizeMessage) const;
    static int Decimals(unsigned width, double min, double max, const char* sizeMessage);

private:
    int kind_;
    std::string name_;
    std::string memo_;
    AxisRule x_;
    AxisRule y_;
    AxisRule z_;
    bool signed_;
    unsigned group_;
    unsigned offset_;
};

} // namespace console
