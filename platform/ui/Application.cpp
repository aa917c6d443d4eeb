#include "platform/ui/Application.h"

#include "platform/FormatSettings.h"
#include "platform/ui/Dialogs.h"

#include <QLocale>

#include <exception>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown error");
    }
    return false;
}

void Application::ShowError(const std::string& text) {
    AppDialogs().Message(text, applicationDisplayName().toStdString(), Dialogs::Icon::Error,
                         Dialogs::Buttons::Ok);
}

std::string ShortDateFormatFromQt(const std::string& qtFormat, char* separator) {
    std::string out;
    char sep = '/';
    bool sepSeen = false;
    for (size_t i = 0; i < qtFormat.size();) {
        const char c = qtFormat[i];
        size_t n = 1;
        while (i + n < qtFormat.size() && qtFormat[i + n] == c)
            ++n;
        if (c == 'd' || c == 'M' || c == 'y') {
            const char letter = c == 'd' ? 'd' : c == 'M' ? 'm' : 'y';
            const size_t width = c == 'y' ? (n <= 2 ? 2 : 4) : (n >= 2 ? 2 : 1);
            out.append(width, letter);
        } else if (c != '\'' && c != ' ') {
            if (!sepSeen) {
                sep = c;
                sepSeen = true;
            }
            out += '/';
        }
        i += n;
    }
    if (separator)
        *separator = sep;
    return out;
}

void InitFormatsFromSystemLocale() {
    const QLocale locale = QLocale::system();
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80)
        Formats().decimalSeparator = static_cast<char>(point[0].unicode());
    char sep = '/';
    const std::string fmt =
        ShortDateFormatFromQt(locale.dateFormat(QLocale::ShortFormat).toStdString(), &sep);
    if (fmt.find('d') != std::string::npos && fmt.find('m') != std::string::npos &&
        fmt.find('y') != std::string::npos) {
        Formats().shortDateFormat = fmt;
        Formats().dateSeparator = sep;
    }
}
