#pragma once

#include <QMdiSubWindow>

class QMdiArea;
class QScrollArea;

namespace console {

// The data window: a child window with its own caption bar that always fills the area hosting
// it. The viewer's labels and value boxes live on its client area.
class TFormPerVis : public QMdiSubWindow {
public:
    // `owner` is the area of the Console page; the window joins it at 0,0 with its size and
    // keeps that size whenever the area changes size.
    // The window is not shown: the owner shows it once it is in place.
    explicit TFormPerVis(QMdiArea* owner);

    // Both put the window back at 0,0 with its parent's size and show it.
    void FormResize();
    void FormDblClick();

    // Where the viewer puts its controls.
    QWidget* ClientArea() const { return client_; }
    // The part of the client area in view: the whole of it unless it scrolls.
    QSize ClientRoom() const;
    // Controls beyond the room in view are reached by scrolling; nothing scrolls once they
    // fit again.
    void KeepControlsReachable();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void FitToParent();

    QWidget* client_;
    QScrollArea* scroller_;
    bool fitting_ = false;
};

} // namespace console
