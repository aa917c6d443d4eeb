#include "platform/ui/AccessibleName.h"

#include "platform/qt/QtText.h"

#include <QLabel>
#include <QTextDocumentFragment>
#include <QWidget>

namespace platform {

QString SpokenText(const QString& caption) {
    QString text = Qt::mightBeRichText(caption) && caption.contains('<')
                       ? QTextDocumentFragment::fromHtml(caption).toPlainText()
                       : caption;
    QString spoken;
    spoken.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // "&&" shows one '&'; a single one marks the next letter.
            if (i + 1 < text.size() && text[i + 1] == '&')
                spoken += text[++i];
            continue;
        }
        spoken += text[i];
    }
    return spoken.simplified();
}

void NameControl(QWidget* control, const QString& caption) {
    control->setAccessibleName(SpokenText(caption));
}

void SetHint(QWidget* control, const QString& text) {
    control->setToolTip(PlainHint(text.toStdString()));
    control->setAccessibleDescription(text.simplified());
}

void LabelField(QLabel* label, QWidget* field) {
    const bool plain = label->textFormat() == Qt::PlainText;
    // A label with a buddy takes a '&' for a marked letter; a plain text keeps its '&' shown.
    if (!plain || !label->text().contains('&'))
        label->setBuddy(field);
    NameControl(field, plain ? QString(label->text()).replace('&', "&&") : label->text());
}

} // namespace platform
