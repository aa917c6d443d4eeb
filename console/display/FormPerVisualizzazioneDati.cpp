#include "console/display/FormPerVisualizzazioneDati.h"

#include "console/display/ConsoleIcon.h"
#include "platform/ui/Fonts.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>

namespace console {

using namespace platform;

TFormPerVis::TFormPerVis(QMdiArea* owner) : client_(new QWidget), scroller_(new QScrollArea) {
    setObjectName("FormPerVis");
    setWindowTitle("Console Dati");
    setWindowIcon(ConsoleIcon());
    QFont font = SansFont(8);
    font.setPixelSize(10);
    setFont(font);
    setGeometry(234, 111, 696, 480);

    client_->setObjectName("FormPerVisClient");
    client_->installEventFilter(this);
    // On a small screen the layout's rows and columns reach past the window: they scroll
    // into view instead of being cut off.
    scroller_->setObjectName("FormPerVisScroll");
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(client_);
    setWidget(scroller_);

    owner->addSubWindow(this);
    move(0, 0);
    if (parentWidget()) {
        resize(parentWidget()->size());
        // The area is sized when the page is laid out, which on a real X server comes after
        // the main window's own resize, or without one: follow the area itself.
        parentWidget()->installEventFilter(this);
    }
}

void TFormPerVis::FormResize() {
    FitToParent();
}

void TFormPerVis::FormDblClick() {
    FitToParent();
}

QSize TFormPerVis::ClientRoom() const {
    return scroller_->viewport()->size();
}

void TFormPerVis::KeepControlsReachable() {
    constexpr int kMargin = 10;
    const QRect used = client_->childrenRect();
    client_->setMinimumSize(used.isEmpty()
                                ? QSize(0, 0)
                                : QSize(used.right() + 1 + kMargin, used.bottom() + 1 + kMargin));
}

void TFormPerVis::FitToParent() {
    // Resizing here raises another resize event; that one must not start over.
    if (fitting_ || !parentWidget())
        return;
    fitting_ = true;
    hide();
    move(0, 0);
    resize(parentWidget()->size());
    show();
    fitting_ = false;
}

void TFormPerVis::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    // A hidden window gets its pending resize while being shown; fitting then would hide it
    // in the middle of showing.
    if (isVisible() && event->size() != event->oldSize())
        FormResize();
}

void TFormPerVis::showEvent(QShowEvent* event) {
    // The close button closes the window's widget with the window; shown again, the window
    // brings its scroll area, labels and value boxes back with it.
    scroller_->show();
    client_->show();
    QMdiSubWindow::showEvent(event);
}

bool TFormPerVis::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::MouseButtonDblClick) {
        FormDblClick();
        return true;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FitToParent();
    return QMdiSubWindow::eventFilter(watched, event);
}

namespace {

bool TakesTab(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

} // namespace

// The data window is a window of its own for Qt, which keeps Tab inside it: past its last
// field (or before its first) Tab goes on through the main window.
bool TFormPerVis::focusNextPrevChild(bool next) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return QMdiSubWindow::focusNextPrevChild(next);
    const auto step = [next](QWidget* w) {
        return next ? w->nextInFocusChain() : w->previousInFocusChain();
    };
    QWidget* w = step(focused);
    while (w != focused && isAncestorOf(w) && !TakesTab(w))
        w = step(w);
    if (w != focused && isAncestorOf(w))
        return QMdiSubWindow::focusNextPrevChild(next);
    // Our edge: the main window's next control in Tab's order.
    for (; w != focused; w = step(w))
        if (!isAncestorOf(w) && w != this && w->window() == window() && TakesTab(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    return QMdiSubWindow::focusNextPrevChild(next);
}

} // namespace console
