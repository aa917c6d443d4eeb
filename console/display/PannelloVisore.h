#pragma once

#include <QPointer>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QRect;

namespace console {

class PacchettoCons;
class TFormPerVis;

// One name label and one read-only value box on the data window for every shown quantity of
// the console packet, in the normal layout (two columns of rows) or the zoom layout (one
// column of large boxes). Positions count shown quantities only, in packet order.
class PannelloVisore {
public:
    // Neither the window nor the packet is owned. Builds the normal layout.
    PannelloVisore(TFormPerVis* host, const PacchettoCons* console);
    ~PannelloVisore();
    PannelloVisore(const PannelloVisore&) = delete;
    PannelloVisore& operator=(const PannelloVisore&) = delete;

    // Both destroy the controls and build them again for the shown flags of now.
    void NormalLayout();
    void ZoomLayout();

    // A position the last layout did not build is ignored.
    void SetValueText(int n, const std::string& text);

    int ShownCount() const { return shownCount_; }
    int Half() const { return half_; }
    QLabel* Label(int n) const;
    QLineEdit* ValueBox(int n) const;

private:
    // Destroys the old controls and lists the packet indexes of the shown quantities.
    // The height of a value box that shows the smallest digits whole.
    int LeastBoxHeight() const;
    std::vector<int> StartLayout();
    void DestroyControls();
    // The label and value box of packet index `quantity`, appended at the next position.
    // Widens every value box, as little as needed and no wider than `room`, to show the widest
    // value of its quantity whole; where `room` is not enough the boxes' font gets smaller.
    void FitBoxes(const std::vector<int>& shown, int room);
    void AddControls(int quantity, const QRect& labelBounds, const QRect& boxBounds,
                     int boxPointSize);

    TFormPerVis* host_;
    const PacchettoCons* console_;
    int shownCount_ = 0;
    int half_ = 0;
    // Guarded: the controls die with the window if it goes first.
    std::vector<QPointer<QLabel>> labels_;
    std::vector<QPointer<QLineEdit>> boxes_;
};

} // namespace console
