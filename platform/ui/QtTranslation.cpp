/*
 * Switches the language of Qt's own texts by keeping at most one translator installed, held in a
 * static that outlives the call.
 */
#include "platform/ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include <memory>

namespace platform {

bool UseQtLanguage(const std::string& language) {
    static std::unique_ptr<QTranslator> installed;
    // The old translator goes first, so a failed load below leaves English, not the previous
    // language.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language.empty() || language == "en")
        return true;
    auto translator = std::make_unique<QTranslator>();
    // "qt_LANG" gathers the catalogues of Qt's modules (qtbase and the others).
    if (!translator->load(QStringLiteral("qt_") + QString::fromStdString(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    // Qt does not own an installed translator, so it must be kept alive here.
    installed = std::move(translator);
    return true;
}

} // namespace platform
