#pragma once

#include "console/display/FormPerVisualizzazioneDati.h"
#include "console/display/PannelloVisore.h"
#include "tests/console/display/Packets.h"

#include <QMdiArea>

#include <memory>

using namespace console;
using namespace platform;

// The Console page as the main window builds it: an area without a frame, the data window
// filling it, and the viewer on the data window.
struct ViewerHost {
    ViewerHost(int width, int height) {
        area.setFrameShape(QFrame::NoFrame);
        area.resize(width, height);
        area.show();
        window = new TFormPerVis(&area);
        window->show();
    }
    void Build(const PacchettoCons* packet) {
        viewer = std::make_unique<PannelloVisore>(window, packet);
    }

    QMdiArea area;
    TFormPerVis* window; // owned by the area
    std::unique_ptr<PannelloVisore> viewer;
};
