/*
 * Puts off making a button's icon until its first Show event, through a one-shot event filter that
 * the button owns as its child.
 */
#include "platform/ui/IconOnShow.h"

#include <QAbstractButton>
#include <QEvent>

#include <utility>

namespace platform {

namespace {

class IconOnShow : public QObject {
public:
    IconOnShow(QAbstractButton* button, std::function<QIcon()> make)
        : QObject(button), make_(std::move(make)) {
        button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* button = static_cast<QAbstractButton*>(watched);
            // Removed first, so make_ runs only once; deleteLater because this object's own method
            // is still running.
            button->removeEventFilter(this);
            button->setIcon(make_());
            deleteLater();
        }
        // The button still gets its Show event.
        return false;
    }

private:
    std::function<QIcon()> make_;
};

} // namespace

void SetIconOnShow(QAbstractButton* button, std::function<QIcon()> make) {
    new IconOnShow(button, std::move(make));
}

} // namespace platform
