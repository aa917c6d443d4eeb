/*
 * Hosts one data window at a time in an MDI area and keeps a viewer's controls laid out on it,
 * normal or zoomed. ShowPacket builds the window first and the viewer on top of it; Clear takes
 * them down the other way round. While both exist, a resize of the window reaches eventFilter,
 * which has LayOut rebuild the controls for the new size.
 */
#include "console/display/ConsolePage.h"

#include "console/display/FormPerVisualizzazioneDati.h"
#include "console/display/PannelloVisore.h"

#include <QEvent>
#include <QMdiArea>
#include <QVBoxLayout>

namespace console {

TConsolePage::TConsolePage(QWidget* parent) : QWidget(parent) {
    setObjectName("Console");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    visPanel_ = new QMdiArea(this);
    visPanel_->setObjectName("VisPanel");
    visPanel_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(visPanel_);
}

TConsolePage::~TConsolePage() {
    // The viewer's controls live on the data window, which goes with the area.
    viewer_.reset();
}

void TConsolePage::ShowPacket(const PacchettoCons* packet, const std::string& title) {
    Clear();
    dataWindow_ = new TFormPerVis(visPanel_);
    dataWindow_->setWindowFlags(dataWindow_->windowFlags() | Qt::WindowMinMaxButtonsHint);
    if (!title.empty())
        dataWindow_->setWindowTitle(QString::fromStdString(title));
    dataWindow_->move(0, 0);
    dataWindow_->resize(visPanel_->viewport()->size());
    // The window gets its real size only once shown, after the device was opened at start:
    // the viewer follows the data window's size.
    dataWindow_->installEventFilter(this);
    dataWindow_->show();
    // Built after show() so that it measures the window at its shown size; resize events raised
    // before this find no viewer, and LayOut returns. The viewer starts in the normal layout
    // whatever zoomed_ says.
    viewer_ = std::make_unique<PannelloVisore>(dataWindow_, packet);
}

void TConsolePage::Clear() {
    viewer_.reset();
    // The QPointer turns null with the deletion, so a second Clear does nothing.
    delete dataWindow_.data();
}

void TConsolePage::SetTitle(const std::string& title) {
    if (dataWindow_)
        dataWindow_->setWindowTitle(QString::fromStdString(title));
}

void TConsolePage::Fit() {
    if (dataWindow_)
        dataWindow_->FormResize();
}

void TConsolePage::ToggleZoom() {
    if (!viewer_)
        return;
    zoomed_ = !zoomed_;
    LayOut();
    Reshow();
}

void TConsolePage::LayOut() {
    if (!viewer_)
        return;
    if (zoomed_)
        viewer_->ZoomLayout();
    else
        viewer_->NormalLayout();
}

void TConsolePage::ZoomAgain() {
    if (viewer_ && zoomed_)
        viewer_->ZoomLayout();
}

void TConsolePage::Reshow() {
    if (!dataWindow_)
        return;
    dataWindow_->hide();
    dataWindow_->show();
}

void TConsolePage::SetValues(const std::vector<std::string>& texts) {
    if (!viewer_)
        return;
    for (std::size_t n = 0; n < texts.size(); ++n)
        viewer_->SetValueText(static_cast<int>(n), texts[n]);
}

bool TConsolePage::eventFilter(QObject* watched, QEvent* event) {
    // The event is only watched: it still goes on to the window's own resizeEvent.
    if (event->type() == QEvent::Resize && dataWindow_ && watched == dataWindow_.data())
        LayOut();
    return QWidget::eventFilter(watched, event);
}

} // namespace console
