#include "platform/qt/QtFormats.h"

#include "platform/FormatSettings.h"

#include <QString>

#include <cctype>

namespace platform {

DateFormat DateFieldFormatFromQt(const std::string& qtFormat) {
    // The order of day, month and year, whether the month is a name, the first separator.
    std::string order;
    bool monthName = false;
    char sep = 0;
    size_t dayWidth = 2, monthWidth = 2;
    for (size_t i = 0; i < qtFormat.size();) {
        const char c = qtFormat[i];
        size_t n = 1;
        while (i + n < qtFormat.size() && qtFormat[i + n] == c)
            ++n;
        if (c == '\'') {
            // Quoted literal text: skip to the closing quote.
            const size_t close = qtFormat.find('\'', i + 1);
            i = close == std::string::npos ? qtFormat.size() : close + 1;
            continue;
        }
        // "ddd" and "dddd" are week-day names, not the day of the month.
        const bool field = (c == 'd' && n <= 2) || c == 'M' || c == 'y';
        if (field) {
            const char letter = c == 'd' ? 'd' : c == 'M' ? 'm' : 'y';
            if (order.find(letter) == std::string::npos)
                order += letter;
            if (c == 'M' && n >= 3)
                monthName = true;
            if (c == 'd')
                dayWidth = n;
            if (c == 'M' && n <= 2)
                monthWidth = n;
        } else if (c != ' ' && !std::isalpha(static_cast<unsigned char>(c)) && sep == 0 &&
                   !order.empty()) {
            sep = c;
        }
        i += n;
    }
    if (order.size() != 3)
        return {"dd/mm/yyyy", '/'};
    const bool numeric = !monthName && sep != 0 && static_cast<unsigned char>(sep) < 0x80;
    if (!numeric) {
        dayWidth = 2;
        monthWidth = 2;
        sep = '/';
    }
    DateFormat out{"", sep};
    for (char letter : order) {
        if (!out.format.empty())
            out.format += '/';
        // Four-digit years: a two-digit year cannot carry every date the ECU stores.
        out.format.append(letter == 'd' ? dayWidth : letter == 'm' ? monthWidth : 4, letter);
    }
    return out;
}

void InitFormatsFromLocale(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80)
        Formats().decimalSeparator = static_cast<char>(point[0].unicode());
    const DateFormat date =
        DateFieldFormatFromQt(locale.dateFormat(QLocale::ShortFormat).toStdString());
    Formats().shortDateFormat = date.format;
    Formats().dateSeparator = date.separator;
}

void InitFormatsFromSystemLocale() {
    InitFormatsFromLocale(QLocale::system());
}

} // namespace platform
