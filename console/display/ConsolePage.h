#pragma once

#include "console/display/FormPerVisualizzazioneDati.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QMdiArea;

namespace console {

class PacchettoCons;
class PannelloVisore;

// The Console page: its area VisPanel, and in it the data window with the viewer of the loaded
// packet, laid out normally or zoomed.
class TConsolePage : public QWidget {
public:
    explicit TConsolePage(QWidget* parent);
    ~TConsolePage() override;

    QMdiArea* VisPanel() const { return visPanel_; }
    TFormPerVis* DataWindow() const { return dataWindow_; }
    PannelloVisore* Viewer() const { return viewer_.get(); }
    bool Zoomed() const { return zoomed_; }

    // A data window that fills the area, captioned `title` (empty: as designed), with a viewer
    // of `packet`, in the place of the old ones. Nothing is owned.
    void ShowPacket(const PacchettoCons* packet, const std::string& title);
    // The viewer and the data window go, before the packet they show does.
    void Clear();
    void SetTitle(const std::string& title);
    // The data window back at 0,0 with the area's size; nothing without one.
    void Fit();
    // The normal layout in place of the zoom one or the other way round, and the data window
    // shown again; nothing without a viewer.
    void ToggleZoom();
    // The current layout built again for the shown flags of now; ZoomAgain only when it is
    // the zoom layout.
    void LayOut();
    void ZoomAgain();
    // The data window hidden and shown again.
    void Reshow();
    // The shown quantities' texts in packet order.
    void SetValues(const std::vector<std::string>& texts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* visPanel_;
    QPointer<TFormPerVis> dataWindow_;
    std::unique_ptr<PannelloVisore> viewer_;
    bool zoomed_ = false;
};

} // namespace console
