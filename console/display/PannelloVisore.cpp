#include "console/display/PannelloVisore.h"

#include "console/display/FormPerVisualizzazioneDati.h"
#include "console/live/PacchettoCons.h"
#include "console/live/ValueText.h"
#include "platform/ui/AccessibleName.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/TextFit.h"

#include <QLabel>
#include <QLineEdit>
#include <QRect>

#include <algorithm>

namespace console {

using namespace platform;

namespace {

constexpr int kLabelPointSize = 10;
constexpr int kNormalBoxPointSize = 14;
constexpr int kNormalRows = 20;
constexpr int kZoomRows = 10;
constexpr int kNormalWidth = 100;
constexpr int kMargin = 10;
// The smallest digits a value is shown in; a box that cannot hold them gets taller rows.
constexpr int kLeastBoxPointSize = 8;

// A window too small for the layout's sums gives negative sizes; nothing is drawn then.
QRect Bounds(int left, int top, int width, int height) {
    return QRect(left, top, std::max(0, width), std::max(0, height));
}

} // namespace

PannelloVisore::PannelloVisore(TFormPerVis* host, const PacchettoCons* console)
    : host_(host), console_(console) {
    // The host is used at once and must not be null; a null console simply gives no controls.
    NormalLayout();
}

PannelloVisore::~PannelloVisore() {
    DestroyControls();
}

void PannelloVisore::NormalLayout() {
    const std::vector<int> shown = StartLayout();
    const int n = shownCount_;
    half_ = n / 2;
    const int W = host_->width();
    const int H = host_->height();
    const int L = host_->x();
    const int T = host_->y();
    // Twenty rows to the window's height, unless that leaves no room for readable digits:
    // then the rows reach below and the window scrolls.
    const int r = std::max(H / kNormalRows, LeastBoxHeight());
    for (int k = 0; k < n; ++k) {
        const bool leftColumn = k < half_;
        const int x = leftColumn ? 0 : W / 2;
        const int v = leftColumn ? W / 4 : W / 2 + W / 4;
        const int f = leftColumn ? 0 : half_;
        const int top = T + (k - f) * r + kMargin;
        AddControls(shown[static_cast<std::size_t>(k)],
                    Bounds(L + x + kMargin, top, kNormalWidth, r),
                    Bounds(L + v + kMargin, top, kNormalWidth, r), kNormalBoxPointSize);
    }
    // The right column's boxes may reach the window's right edge, no further.
    FitBoxes(shown, host_->ClientRoom().width() - (L + W / 2 + W / 4 + kMargin) - kMargin);
    host_->KeepControlsReachable();
}

void PannelloVisore::ZoomLayout() {
    const std::vector<int> shown = StartLayout();
    const int n = shownCount_;
    if (n == 0)
        return;
    const int W = host_->width();
    const int H = host_->height();
    const int L = host_->x();
    const int T = host_->y();
    int p = H / std::min(n, kZoomRows);
    const int v = W / 4;
    int h = p - 20;
    int w = (3 * W) / 4 - 20;
    // Boxes six times as wide as high, unless the width does not allow it.
    if (6 * h > w) {
        h = w / 6;
        w = w - 20;
    } else {
        w = 6 * h;
    }
    // Rows too low for readable digits get taller; the window then scrolls. (A window too
    // small for the sums keeps its empty boxes.)
    if (const int least = LeastBoxHeight(); h > 0 && w > 0 && h < least) {
        h = least;
        p = std::max(p, h + 20);
    }
    // The digits fill the box: a font as many points high as the box is pixels, at the
    // screen's resolution.
    const int pointSize = std::max(1, (h * 72) / host_->ClientArea()->logicalDpiY());
    for (int m = 0; m < n; ++m) {
        const int top = T + p * m + kMargin;
        AddControls(shown[static_cast<std::size_t>(m)], Bounds(L + kMargin, top, w, h),
                    Bounds(L + v + kMargin, top, w, h), pointSize);
    }
    // Wider boxes may reach the window's right edge; past it the digits get smaller.
    FitBoxes(shown, host_->ClientRoom().width() - (L + v + kMargin) - kMargin);
    host_->KeepControlsReachable();
}

void PannelloVisore::SetValueText(int n, const std::string& text) {
    QLineEdit* box = ValueBox(n);
    if (box) {
        // Capitals here match FitBoxes, which measures its widest texts in capitals too.
        box->setText(QString::fromStdString(text).toUpper());
        // A value is read from its start: a sign or a leading digit must never scroll away.
        box->setCursorPosition(0);
    }
}

void PannelloVisore::FitBoxes(const std::vector<int>& shown, int room) {
    int width = 0;
    for (const QPointer<QLineEdit>& box : boxes_)
        width = std::max(width, box->width());
    // A window too small for the layout gives empty boxes; they stay empty.
    if (width == 0)
        return;
    std::vector<QString> widest;
    for (int quantity : shown)
        widest.push_back(QString::fromStdString(WidestValueText(*console_, quantity)).toUpper());
    // The boxes share font, frame and style: the size is worked out on one hidden probe
    // built like them, and set on the boxes once.
    QLineEdit probe(host_->ClientArea());
    probe.setReadOnly(true);
    QFont font = boxes_[0]->font();
    probe.setFont(font);
    auto needed = [&] {
        int most = 0;
        for (const QString& text : widest)
            most = std::max(most, LineEditWidthFor(&probe, text));
        return most;
    };
    // Digits taller than their box are cut off at the top and bottom.
    auto tooHigh = [&] {
        if (font.pointSize() <= kLeastBoxPointSize)
            return false;
        for (std::size_t k = 0; k < boxes_.size(); ++k)
            if (LineEditHeightFor(&probe, widest[k]) > boxes_[k]->height())
                return true;
        return false;
    };
    int need = needed();
    const int designed = font.pointSize();
    while ((need > std::max(width, room) || tooHigh()) && font.pointSize() > 1) {
        font.setPointSize(font.pointSize() - 1);
        probe.setFont(font);
        need = needed();
    }
    if (font.pointSize() != designed)
        for (QPointer<QLineEdit>& box : boxes_)
            box->setFont(font);
    if (need <= width)
        return;
    for (QPointer<QLineEdit>& box : boxes_)
        box->resize(need, box->height());
}

QLabel* PannelloVisore::Label(int n) const {
    if (n < 0 || n >= static_cast<int>(labels_.size()))
        return nullptr;
    // The guarded pointer is null if the label has already died with its window, so callers must
    // expect null even for a valid position.
    return labels_[static_cast<std::size_t>(n)];
}

QLineEdit* PannelloVisore::ValueBox(int n) const {
    if (n < 0 || n >= static_cast<int>(boxes_.size()))
        return nullptr;
    return boxes_[static_cast<std::size_t>(n)];
}

int PannelloVisore::LeastBoxHeight() const {
    QLineEdit probe;
    QFont font = MonoFont(kLeastBoxPointSize);
    font.setBold(true);
    probe.setFont(font);
    return LineEditHeightFor(&probe, "0123456789");
}

std::vector<int> PannelloVisore::StartLayout() {
    // The old controls go first, as AddControls only appends and the positions must start again at
    // 0.
    DestroyControls();
    std::vector<int> shown;
    const int count = console_ ? console_->QuantityCount() : 0;
    for (int i = 0; i < count; ++i)
        if (console_->IsShown(i) == 1)
            shown.push_back(i);
    shownCount_ = static_cast<int>(shown.size());
    labels_.reserve(shown.size());
    boxes_.reserve(shown.size());
    return shown;
}

void PannelloVisore::DestroyControls() {
    // A control that died with the window reads as null here, and deleting null does nothing.
    for (QPointer<QLabel>& label : labels_)
        delete label.data();
    for (QPointer<QLineEdit>& box : boxes_)
        delete box.data();
    labels_.clear();
    boxes_.clear();
}

void PannelloVisore::AddControls(int quantity, const QRect& labelBounds, const QRect& boxBounds,
                                 int boxPointSize) {
    QWidget* parent = host_->ClientArea();

    auto* label = new QLabel(parent);
    QFont labelFont = host_->font();
    labelFont.setPointSize(kLabelPointSize);
    label->setFont(labelFont);
    label->setGeometry(labelBounds);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(console_->QuantityAt(quantity)->Name()));
    // Auto-size: the label takes its text's size, keeping its place.
    label->adjustSize();

    auto* box = new QLineEdit(parent);
    QFont boxFont = MonoFont(boxPointSize);
    boxFont.setBold(true);
    box->setFont(boxFont);
    // The digits are black, so the box behind them is white whatever the theme.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    box->setPalette(palette);
    box->setReadOnly(true);
    box->setGeometry(boxBounds);
    // A screen reader reads the value with its quantity's name.
    LabelField(label, box);

    label->show();
    box->show();
    labels_.emplace_back(label);
    boxes_.emplace_back(box);
}

} // namespace console
