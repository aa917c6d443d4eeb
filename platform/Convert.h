#pragma once

#include "platform/Exception.h"

#include <chrono>
#include <string>

namespace platform {

// Raised when a text is not a number or a date; the message names the text.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Decimal integer with an optional sign, nothing else (no blanks); fits in 32 bits.
// Otherwise EConvertError "'<text>' is not a valid integer value".
int StrToInt(const std::string& text);

// Decimal number with the locale's decimal separator and an optional exponent; blanks around it
// are allowed. Otherwise EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const std::string& text);

// General format with 15 significant digits: fixed notation where it fits, else "1.5E-7".
std::string FloatToStr(double value);

enum class FloatFormat { General, Fixed };

// General: like FloatToStr with `precision` significant digits.
// Fixed: `digits` decimals; a value whose integer part needs more than `precision` digits comes
// out in the general (exponent) form instead.
std::string FloatToStrF(double value, FloatFormat format, int precision, int digits);
// FloatToStrF(value, FloatFormat::Fixed, precision, digits) appended to `out`; no allocation
// but out's own growth, for texts made at every frame.
void AppendFixed(std::string& out, double value, int precision, int digits);

// Dates in the locale's short date format.
std::string DateToStr(std::chrono::year_month_day date);
// Day, month and year in the order of the short date format, separated by the date separator;
// a missing year means this year, a two-digit year is taken within 50 years of today.
// Otherwise EConvertError "'<text>' is not a valid date".
std::chrono::year_month_day StrToDate(const std::string& text);
std::chrono::year_month_day Today();

} // namespace platform
