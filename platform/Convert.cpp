/*
 * Converts numbers and dates to and from text, taking the decimal separator, date separator and
 * date layout from Formats(). Floating-point output starts in ToDigits, which yields decimal
 * digits and a point position; RoundTo cuts them, and General or AppendFixed lays them out.
 * FloatToStr and FloatToStrF are entries to those two. The readers throw EConvertError quoting the
 * caller's text as it came, before trimming. StrToDate gets its field order through DateOrder from
 * the same format that DateToStr prints.
 */
#include "platform/Convert.h"

#include "platform/FormatSettings.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <vector>

namespace platform {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(unsigned char c) {
    return c == ' ';
}

// Significant decimal digits of a finite |value| and the position of the decimal point relative
// to the first digit (123.4 -> "1234", 3). Rounding is half away from zero, as the framework does.
struct DecimalDigits {
    static constexpr int kMax = 18;
    char digit[kMax + 2];
    int count = 0;
    int pointPos = 0;

    std::string_view Digits() const { return {digit, static_cast<std::size_t>(count)}; }
    bool IsZero() const { return Digits().find_first_not_of('0') == std::string_view::npos; }
    // Digit k stands for 10^(pointPos - 1 - k); the ones past the last are 0.
    char At(int k) const { return k >= 0 && k < count ? digit[k] : '0'; }

    // Keeps the first `keep` digits (relative to the first digit), rounding the rest away.
    void RoundTo(int keep) {
        // Rounding 0.996 to two digits carries through both nines: they become "00", a 1 goes in
        // front and pointPos moves from 0 to 1, which reads as 1.
        if (keep >= count)
            return;
        // With keep 0 the first dropped digit can still round up into a new leading 1. A negative
        // keep means the value lies below a tenth of the last place kept, so it becomes zero.
        const bool up = keep >= 0 && digit[keep] >= '5';
        count = std::max(keep, 0);
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digit[i] == '9'; --i)
                digit[i] = '0';
            if (i >= 0) {
                ++digit[i];
            } else {
                std::memmove(digit + 1, digit, static_cast<std::size_t>(count));
                digit[0] = '1';
                ++count;
                ++pointPos;
            }
        }
        // Trailing zeros go because At supplies them again and General must not print them as
        // decimals.
        while (count > 0 && digit[count - 1] == '0')
            --count;
        // Nothing is left after rounding, so this takes the same form ToDigits gives zero: one
        // digit before the point.
        if (count == 0) {
            digit[0] = '0';
            count = 1;
            pointPos = 1;
        }
    }
};

// The sign is dropped here, so callers must test value themselves. They must also turn away
// infinities and NaN first, since the fixed offsets below fit only a finite number's text.
DecimalDigits ToDigits(double value) {
    DecimalDigits d;
    if (value == 0) {
        d.digit[0] = '0';
        d.count = 1;
        d.pointPos = 1;
        return d;
    }
    // 18 significant digits, correctly rounded: "d.ddddddddddddddddde+x".
    constexpr int kMax = DecimalDigits::kMax;
    char text[40];
    const char* end = std::to_chars(text, text + sizeof text, std::fabs(value),
                                    std::chars_format::scientific, kMax - 1)
                          .ptr;
    d.digit[0] = text[0];
    std::memcpy(d.digit + 1, text + 2, kMax - 1);
    d.count = kMax;
    // The exponent follows the first digit, the point, 17 more digits and the 'e'. from_chars
    // takes a minus but no plus, hence the skip. 123.4 is written as 1.234...e+02, so power is 2
    // and pointPos 3.
    const char* exponent = text + kMax + 2;
    int power = 0;
    std::from_chars(exponent + (*exponent == '+'), end, power);
    d.pointPos = power + 1;
    return d;
}

void AppendNonFinite(std::string& out, double value) {
    if (std::isnan(value))
        out += "NAN";
    else
        out += value < 0 ? "-INF" : "INF";
}

std::string General(double value, int precision) {
    std::string out;
    if (!std::isfinite(value)) {
        AppendNonFinite(out, value);
        return out;
    }
    // Negative zero compares equal to 0 too, so it loses its sign.
    if (value == 0)
        return "0";
    precision = std::clamp(precision, 1, DecimalDigits::kMax);
    DecimalDigits d = ToDigits(value);
    // Rounding comes before the choice of notation because it can move the point:
    // 999999999999999.9 at 15 digits becomes 1 with pointPos 16, and so prints as 1E15.
    d.RoundTo(precision);
    const std::string_view digits = d.Digits();
    const char sep = Formats().decimalSeparator;
    if (value < 0)
        out += '-';
    // 0.0001 has pointPos -3 and stays in fixed notation; 0.00001 has -4 and becomes 1E-5.
    if (d.pointPos > precision || d.pointPos < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out += digits.substr(1);
        }
        out += 'E' + std::to_string(d.pointPos - 1);
    } else if (d.pointPos <= 0) {
        out += '0';
        out += sep;
        out.append(static_cast<size_t>(-d.pointPos), '0');
        out += digits;
    } else if (static_cast<int>(digits.size()) <= d.pointPos) {
        out += digits;
        // RoundTo may have removed zeros that belong to the integer part: 1200 is held as "12"
        // with pointPos 4 and gets two zeros back.
        out.append(static_cast<size_t>(d.pointPos) - digits.size(), '0');
    } else {
        const size_t point = static_cast<size_t>(d.pointPos);
        out += digits.substr(0, point);
        out += sep;
        out += digits.substr(point);
    }
    return out;
}

std::string NotADate(const std::string& text) {
    return "'" + text + "' is not a valid date";
}

// The order of day, month and year in the short date format, as the letters 'd', 'm', 'y'.
std::string DateOrder() {
    // Keeps the first occurrence of each letter, so "yyyy-mm-dd" gives "ymd". The result has each
    // of the three letters exactly once, which StrToDate relies on when it indexes the order and
    // looks up 'y'.
    std::string order;
    for (char c : Formats().shortDateFormat) {
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos)
            order += l;
    }
    return order.size() == 3 ? order : "dmy";
}

} // namespace

int StrToInt(const std::string& text) {
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars refuses a leading plus, so it is stepped over here; the last test below then
    // keeps "+-5" from passing as -5.
    if (b != e && *b == '+')
        ++b;
    int value = 0;
    auto [ptr, ec] = std::from_chars(b, e, value);
    if (b == e || ec != std::errc() || ptr != e || (b != text.data() && *b == '-'))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

// Copies the accepted syntax into plain with '.' as the separator, because from_chars ignores the
// locale: with ',' set, "1,5" is parsed as "1.5". Words such as "inf" fail since only digits,
// signs, the separator and an exponent are copied.
double StrToFloat(const std::string& text) {
    const std::string t(TrimWhere(text, IsSpace));
    const char sep = Formats().decimalSeparator;
    std::string plain;
    size_t i = 0;
    bool digits = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        plain += t[i++];
    for (; i < t.size() && IsDigit(t[i]); ++i, digits = true)
        plain += t[i];
    if (i < t.size() && t[i] == sep) {
        plain += '.';
        for (++i; i < t.size() && IsDigit(t[i]); ++i, digits = true)
            plain += t[i];
    }
    // One digit on either side of the separator is enough, so ".5" and "5." both pass, but a lone
    // separator does not.
    bool ok = digits;
    if (ok && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            plain += t[i++];
        bool expDigits = false;
        for (; i < t.size() && IsDigit(t[i]); ++i, expDigits = true)
            plain += t[i];
        ok = expDigits;
    }
    double value = 0;
    if (ok && i == t.size()) {
        const char* b = plain.data();
        if (*b == '+')
            ++b;
        // A well-formed number can still be out of range, as 1e400 is; it then falls through to
        // the throw.
        auto [ptr, ec] = std::from_chars(b, plain.data() + plain.size(), value);
        if (ec == std::errc() && ptr == plain.data() + plain.size())
            return value;
    }
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

std::string FloatToStr(double value) {
    return General(value, 15);
}

void AppendFixed(std::string& out, double value, int precision, int digits) {
    if (!std::isfinite(value)) {
        AppendNonFinite(out, value);
        return;
    }
    precision = std::clamp(precision, 1, DecimalDigits::kMax);
    digits = std::clamp(digits, 0, DecimalDigits::kMax);
    DecimalDigits d = ToDigits(value);
    // The precision limit is applied first, so the test below sees the integer part as it will
    // print; the cut to the wanted decimals follows.
    d.RoundTo(precision);
    if (!d.IsZero() && d.pointPos > precision) {
        out += General(value, precision);
        return;
    }
    // Digits before the point plus decimals: 3.14159 with two decimals has pointPos 1 and keeps
    // "314". 0.005 keeps none, rounds up to a single 1 and prints as 0.01.
    d.RoundTo(d.pointPos + digits);
    // The sign waits until after rounding, so -0.001 with two decimals prints as 0.00 without a
    // minus.
    if (value < 0 && !d.IsZero())
        out += '-';
    if (d.pointPos <= 0)
        out += '0';
    for (int k = 0; k < d.pointPos; ++k)
        out += d.At(k);
    if (digits > 0) {
        out += Formats().decimalSeparator;
        for (int j = 0; j < digits; ++j)
            out += d.At(d.pointPos + j);
    }
}

std::string FloatToStrF(double value, FloatFormat format, int precision, int digits) {
    if (format == FloatFormat::General)
        return General(value, precision);
    std::string out;
    AppendFixed(out, value, precision, digits);
    return out;
}

// Walks the format in runs of one letter, upper or lower case; the run's length picks the width.
// With "d/mm/yy" and '.' as date separator, 5 March 2024 gives 5.03.24.
std::string DateToStr(std::chrono::year_month_day date) {
    const std::string& fmt = Formats().shortDateFormat;
    std::string out;
    for (size_t i = 0; i < fmt.size();) {
        const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i])));
        size_t n = 1;
        while (i + n < fmt.size() && std::tolower(static_cast<unsigned char>(fmt[i + n])) ==
                                         static_cast<unsigned char>(l))
            ++n;
        auto number = [&](int v, size_t width) {
            std::string s = std::to_string(v);
            return s.size() < width ? std::string(width - s.size(), '0') + s : s;
        };
        if (l == 'd')
            out += number(static_cast<int>(unsigned(date.day())), n >= 2 ? 2 : 1);
        else if (l == 'm')
            out += number(static_cast<int>(unsigned(date.month())), n >= 2 ? 2 : 1);
        else if (l == 'y')
            out += n <= 2 ? number(int(date.year()) % 100, 2) : number(int(date.year()), 4);
        else if (fmt[i] == '/')
            out.append(n, Formats().dateSeparator);
        else
            out.append(fmt, i, n);
        i += n;
    }
    return out;
}

std::chrono::year_month_day StrToDate(const std::string& text) {
    const std::string t(TrimWhere(text, IsSpace));
    std::vector<std::string> parts(1);
    for (char c : t) {
        // Five digits at most per part keep std::stoi below within int. Blanks inside the date are
        // refused, as only the ends were trimmed.
        if (c == Formats().dateSeparator)
            parts.emplace_back();
        else if (IsDigit(c) && parts.back().size() < 5)
            parts.back() += c;
        else
            throw EConvertError(NotADate(text));
    }
    const std::string order = DateOrder();
    // The year goes in where the order expects it, so "5/3" under "dmy" becomes day 5, month 3 and
    // this year. Its four digits keep it out of the two-digit rule below.
    if (parts.size() == 2) // day and month only: this year
        parts.insert(parts.begin() + static_cast<long>(order.find('y')),
                     std::to_string(int(Today().year())));
    if (parts.size() != 3)
        throw EConvertError(NotADate(text));
    int d = 0, m = 0, y = 0;
    for (size_t k = 0; k < 3; ++k) {
        if (parts[k].empty())
            throw EConvertError(NotADate(text));
        const int v = std::stoi(parts[k]);
        (order[k] == 'd' ? d : order[k] == 'm' ? m : y) = v;
        // The result runs from 49 years back to 50 ahead. In 2024, 74 stays 2074 while 75 gives
        // 2075, which is too far ahead and becomes 1975.
        if (order[k] == 'y' && parts[k].size() <= 2) {
            const int now = int(Today().year());
            y = now / 100 * 100 + v;
            if (y > now + 50)
                y -= 100;
            else if (y <= now - 50)
                y += 100;
        }
    }
    const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(unsigned(m)),
                                           std::chrono::day(unsigned(d))};
    // The year is tested as an int because five digits can exceed what chrono::year holds. ok()
    // refuses days the month lacks, such as 30 February.
    if (y < 1 || y > 9999 || !date.ok())
        throw EConvertError(NotADate(text));
    return date;
}

// Uses the local time zone; tm counts years from 1900 and months from 0.
std::chrono::year_month_day Today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return std::chrono::year_month_day{std::chrono::year(tm.tm_year + 1900),
                                       std::chrono::month(unsigned(tm.tm_mon + 1)),
                                       std::chrono::day(unsigned(tm.tm_mday))};
}

} // namespace platform
