#pragma once

#include <QLocale>

#include <string>

namespace platform {

// Reads the decimal separator and the short date format of the system locale into
// Formats(); call once at start, before any thread runs.
void InitFormatsFromSystemLocale();
void InitFormatsFromLocale(const QLocale& locale);

// The date form that DateToStr writes and StrToDate reads back: the locale's numeric order
// and separator with a four-digit year; a locale that names the month or has no separator
// gets its order as dd/mm/yyyy, one without a day, month and year gets dd/mm/yyyy.
struct DateFormat {
    std::string format; // letters as in FormatSettings::shortDateFormat
    char separator;
};
DateFormat DateFieldFormatFromQt(const std::string& qtFormat);

} // namespace platform
