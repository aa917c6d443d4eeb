/*
 * Checks how the viewer places a label and a read-only value box for each shown quantity in the
 * data window. Build makes the normal layout of two columns, ZoomLayout one column of large boxes,
 * and either can follow the other; each one destroys the old controls and reads the packet's flags
 * afresh. Expected positions are worked out from the window size by integer division. Labels,
 * boxes and SetValueText count shown quantities only, not positions in the packet. Later tests
 * check that the digits fit the boxes and that the viewer survives its window.
 */
#include "console/live/ValueText.h"
#include "tests/console/display/ViewerHost.h"
#include "tests/support/TextRoom.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "platform/FormatSettings.h"

#include <string>
#include <vector>

using namespace console;
using namespace platform;

namespace {

// Flags(6, {1, 4}) gives 1,0,1,1,0,1, the form MakePacket expects. Each hidden index must be below
// count, as it is used unchecked.
std::vector<int> Flags(int count, std::vector<int> hidden = {}) {
    std::vector<int> flags(static_cast<std::size_t>(count), 1);
    for (int i : hidden)
        flags[static_cast<std::size_t>(i)] = 0;
    return flags;
}

// Every shown quantity has two controls, so three shown ones count as 6. A leftover from an
// earlier layout would raise the number.
int ChildrenOf(const QWidget* w) {
    return static_cast<int>(w->findChildren<QLabel*>().size() +
                            w->findChildren<QLineEdit*>().size());
}

// The label is compared with its own size hint because the width of a name depends on the
// installed font.
void ExpectLabelAutoSized(const QLabel* label, const QPoint& at, const std::string& name) {
    EXPECT_EQ(label->pos(), at) << name;
    EXPECT_EQ(label->size(), label->sizeHint()) << name;
    EXPECT_EQ(label->text().toStdString(), name);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->font().pointSize(), 10);
}

void ExpectValueBox(const QLineEdit* box, const QRect& bounds, int pointSize) {
    EXPECT_EQ(box->geometry(), bounds);
    EXPECT_TRUE(box->isReadOnly());
    // A layout leaves its boxes empty, so this helper has to run before any SetValueText.
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->font().bold());
    EXPECT_EQ(box->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(box->font().pointSize(), pointSize);
    EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_TRUE(box->isVisible());
}

// The designed data window, 696 x 480: rows 24 high, the right column at 348 + 10, value boxes
// a quarter of the width to the right of their labels.
struct NormalCase {
    int shown;
    // 0 for the left column, 1 for the right, one entry per shown quantity.
    std::vector<int> column;
    std::vector<int> top;
};

TEST(PannelloVisoreNormal, FirstHalfGoesLeftTheRestRightInRowsOfTheTwentiethHeight) {
    const std::vector<NormalCase> cases = {
        {5, {0, 0, 1, 1, 1}, {10, 34, 10, 34, 58}}, // right column has the odd one
        {1, {1}, {10}},                             // half is 0: the only one stands right
        {2, {0, 1}, {10, 10}},
        {4, {0, 0, 1, 1}, {10, 34, 10, 34}},
    };
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.shown);
        ViewerHost host(696, 480);
        ASSERT_EQ(host.window->size(), QSize(696, 480));
        auto packet = MakePacket(Names(c.shown));
        host.Build(packet.get());
        ASSERT_EQ(host.viewer->ShownCount(), c.shown);
        EXPECT_EQ(host.viewer->Half(), c.shown / 2);
        for (int k = 0; k < c.shown; ++k) {
            // For 696 x 480, half the width is 348 and a quarter 174. Adding the margin of 10
            // gives labels at 10 and 358 and boxes at 184 and 532; a row is 480 / 20 = 24 high, so
            // tops run 10, 34, 58.
            const int labelLeft = c.column[k] == 0 ? 10 : 358;
            const int boxLeft = c.column[k] == 0 ? 184 : 532;
            ExpectLabelAutoSized(host.viewer->Label(k), {labelLeft, c.top[k]},
                                 "Q" + std::to_string(k));
            ExpectValueBox(host.viewer->ValueBox(k), {boxLeft, c.top[k], 100, 24}, 14);
        }
        // One past the last label gives null, not a failure.
        EXPECT_EQ(host.viewer->Label(c.shown), nullptr);
    }
}

TEST(PannelloVisoreNormal, EveryControlFollowsTheWindowSize) {
    // Each a window whose twentieth holds the designed digits whole.
    const std::vector<QSize> sizes = {{696, 480}, {1024, 767}, {1600, 1200}};
    const int n = 7; // 3 left, 4 right
    for (const QSize& size : sizes) {
        // Packs both sizes into one readable number: 696 x 480 is traced as 6960480.
        SCOPED_TRACE(size.width() * 10000 + size.height());
        ViewerHost host(size.width(), size.height());
        ASSERT_EQ(host.window->size(), size);
        auto packet = MakePacket(Names(n));
        host.Build(packet.get());
        const int W = size.width();
        // Integer division drops the rest: a height of 767 gives rows of 38, and the pixels left
        // over stay below the last row.
        const int rowHeight = size.height() / 20;
        for (int k = 0; k < n; ++k) {
            const bool right = k >= n / 2;
            const int row = right ? k - n / 2 : k;
            const int top = 10 + row * rowHeight;
            const int labelLeft = 10 + (right ? W / 2 : 0);
            const int boxLeft = 10 + W / 4 + (right ? W / 2 : 0);
            ExpectLabelAutoSized(host.viewer->Label(k), {labelLeft, top}, "Q" + std::to_string(k));
            ExpectValueBox(host.viewer->ValueBox(k), {boxLeft, top, 100, rowHeight}, 14);
        }
    }
}

// Too low a window for the designed digits: they get smaller, down to a readable size, and
// below that the rows get taller than a twentieth and reach past the window's bottom.
TEST(PannelloVisoreNormal, ALowWindowKeepsTheDigitsWholeInEvenRows) {
    // A twentieth of these heights is 20, 16, 12 and 0 pixels. The last one would give rows
    // without any height if the smallest digits did not set a lower limit.
    const std::vector<QSize> sizes = {{800, 400}, {800, 330}, {333, 251}, {90, 15}};
    const int n = 7;
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width() * 10000 + size.height());
        ViewerHost host(size.width(), size.height());
        auto packet = MakePacket(Names(n));
        host.Build(packet.get());
        std::vector<QString> widest;
        for (int k = 0; k < n; ++k)
            widest.push_back(QString::fromStdString(WidestValueText(*packet, k)));
        const int W = size.width();
        const QLineEdit* first = host.viewer->ValueBox(0);
        // The row height depends on the font here, so it is taken from the first box and the other
        // boxes are held to it: even rows, one common font.
        const int pitch = first->height();
        EXPECT_GE(pitch, size.height() / 20);
        EXPECT_LE(first->font().pointSize(), 14);
        EXPECT_GE(first->font().pointSize(), 8);
        for (int k = 0; k < n; ++k) {
            const bool right = k >= n / 2;
            const int row = right ? k - n / 2 : k;
            const QLineEdit* box = host.viewer->ValueBox(k);
            EXPECT_EQ(box->pos(), QPoint(10 + W / 4 + (right ? W / 2 : 0), 10 + row * pitch)) << k;
            EXPECT_EQ(host.viewer->Label(k)->pos(), QPoint(10 + (right ? W / 2 : 0), box->y()));
            EXPECT_EQ(box->height(), pitch) << k;
            EXPECT_EQ(box->font(), first->font()) << k;
            EXPECT_TRUE(FitsInHeight(box, widest[k])) << k << " at " << box->font().pointSize();
        }
    }
}

// One window with the box sizes the zoom layout must reach; pitch is the distance from one row's
// top to the next.
struct ZoomCase {
    QSize window;
    int shown;
    int pitch;
    int boxHeight;
    int boxWidth;
};

// The pitch is the height divided by the shown quantities, by ten at most. A box is 20 lower than
// the pitch and six times as wide, if that fits in the window's width less a quarter and 20. At
// 400 x 600 the room is 280 and 6 x 280 is too wide, so the height becomes 280 / 6 = 46 and the
// width 280 - 20 = 260.
TEST(PannelloVisoreZoom, OneColumnOfBoxesSixTimesAsWideAsHighWhereTheWidthAllows) {
    const std::vector<ZoomCase> cases = {
        {{800, 400}, 4, 100, 80, 480},   // 6 x 80 fits in 580
        {{400, 600}, 2, 300, 46, 260},   // 6 x 280 > 280: height from the width
        {{800, 1000}, 12, 100, 80, 480}, // ten rows fill the height, two more below it
        {{696, 480}, 1, 480, 83, 482},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.shown);
        ViewerHost host(c.window.width(), c.window.height());
        ASSERT_EQ(host.window->size(), c.window);
        auto packet = MakePacket(Names(c.shown));
        host.Build(packet.get());
        host.viewer->ZoomLayout();
        ASSERT_EQ(host.viewer->ShownCount(), c.shown);
        // The digits are as high as the box, converted from pixels to points: at 96 dots per inch
        // a box of 80 gives 80 x 72 / 96 = 60 points.
        const int dpi = host.window->ClientArea()->logicalDpiY();
        for (int m = 0; m < c.shown; ++m) {
            const int top = c.pitch * m + 10;
            ExpectLabelAutoSized(host.viewer->Label(m), {10, top}, "Q" + std::to_string(m));
            ExpectValueBox(host.viewer->ValueBox(m),
                           {c.window.width() / 4 + 10, top, c.boxWidth, c.boxHeight},
                           c.boxHeight * 72 / dpi);
        }
    }
}

// Quantities 1 and 4 are hidden, and the four others close up without gaps: 400 / 4 = 100 from row
// to row.
TEST(PannelloVisoreZoom, FourOnEightHundredByFourHundredAtTheGivenTops) {
    ViewerHost host(800, 400);
    auto packet = MakePacket(Names(6), Flags(6, {1, 4}));
    host.Build(packet.get());
    host.viewer->ZoomLayout();
    std::vector<int> tops;
    for (int m = 0; m < host.viewer->ShownCount(); ++m) {
        EXPECT_EQ(host.viewer->ValueBox(m)->size(), QSize(480, 80));
        tops.push_back(host.viewer->ValueBox(m)->y());
    }
    EXPECT_EQ(tops, (std::vector<int>{10, 110, 210, 310}));
}

TEST(PannelloVisoreZoom, NoShownQuantityLeavesTheWindowEmpty) {
    ViewerHost host(800, 400);
    auto packet = MakePacket(Names(3));
    // Built with three quantities first, so that the zoom layout has controls to remove and then
    // nothing to share the height among.
    host.Build(packet.get());
    for (int i = 0; i < 3; ++i)
        packet->Hide(i);
    host.viewer->ZoomLayout();
    EXPECT_EQ(host.viewer->ShownCount(), 0);
    EXPECT_EQ(ChildrenOf(host.window->ClientArea()), 0);
    // There is no box at position 0 now, and the call must simply do nothing.
    host.viewer->SetValueText(0, "1");
}

// Ten rows in 60 pixels leave a pitch of 6, and 6 less 20 is -14. Sizes must stop at 0, while the
// font must stay above 0 because Qt rejects a point size of 0 or less.
TEST(PannelloVisoreZoom, TinyWindowGivesEmptyBoxesNotNegativeOnes) {
    ViewerHost host(200, 60);
    auto packet = MakePacket(Names(10));
    host.Build(packet.get());
    host.viewer->ZoomLayout(); // pitch 6: the sums go negative
    for (int m = 0; m < 10; ++m) {
        EXPECT_EQ(host.viewer->ValueBox(m)->size(), QSize(0, 0));
        EXPECT_GT(host.viewer->ValueBox(m)->font().pointSize(), 0);
    }
}

TEST(PannelloVisoreLayouts, EachLayoutDestroysTheOldControlsAndFollowsTheFlagsOfNow) {
    ViewerHost host(696, 480);
    auto packet = MakePacket(Names(4));
    host.Build(packet.get());
    // A QPointer turns null when its object is destroyed, which shows that the old controls are
    // gone as soon as the layout call returns.
    QPointer<QLabel> oldLabel = host.viewer->Label(0);
    QPointer<QLineEdit> oldBox = host.viewer->ValueBox(3);

    packet->Hide(0);
    EXPECT_EQ(host.viewer->ShownCount(), 4); // flags alone do not change the window
    host.viewer->ZoomLayout();
    EXPECT_TRUE(oldLabel.isNull());
    EXPECT_TRUE(oldBox.isNull());
    EXPECT_EQ(host.viewer->ShownCount(), 3);
    EXPECT_EQ(host.viewer->Label(0)->text(), "Q1");
    EXPECT_EQ(ChildrenOf(host.window->ClientArea()), 6);

    oldLabel = host.viewer->Label(2);
    packet->Show(0);
    // Now Q0, Q1 and Q2 are shown. The third label was Q3 a moment ago, so finding Q2 there proves
    // that the flags were read again.
    packet->Hide(3);
    host.viewer->NormalLayout();
    EXPECT_TRUE(oldLabel.isNull());
    EXPECT_EQ(host.viewer->ShownCount(), 3);
    EXPECT_EQ(host.viewer->Half(), 1);
    EXPECT_EQ(host.viewer->Label(2)->text(), "Q2");
    EXPECT_EQ(ChildrenOf(host.window->ClientArea()), 6);

    // The viewer takes its controls along when it goes, although the window that is their parent
    // lives on.
    host.viewer.reset();
    EXPECT_EQ(ChildrenOf(host.window->ClientArea()), 0);
}

TEST(PannelloVisoreValues, SetValueTextCountsShownQuantitiesOnly) {
    ViewerHost host(696, 480);
    // With 0 and 2 hidden, the shown positions 0, 1 and 2 stand for Q1, Q3 and Q4.
    auto packet = MakePacket(Names(5), Flags(5, {0, 2}));
    host.Build(packet.get());
    host.viewer->SetValueText(0, "12.5");
    host.viewer->SetValueText(1, "1.5e+10");
    host.viewer->SetValueText(2, "-3");
    EXPECT_EQ(host.viewer->Label(1)->text(), "Q3");
    EXPECT_EQ(host.viewer->ValueBox(0)->text(), "12.5");
    EXPECT_EQ(host.viewer->ValueBox(1)->text(), "1.5E+10"); // upper-case boxes
    EXPECT_EQ(host.viewer->ValueBox(2)->text(), "-3");

    // Positions the layout did not build are ignored, as after flags changed without one.
    host.viewer->SetValueText(3, "9");
    host.viewer->SetValueText(-1, "9");
    host.viewer->SetValueText(2, "");
    EXPECT_EQ(host.viewer->ValueBox(2)->text(), "");
}

TEST(PannelloVisoreLifetime, ViewerOutlivingItsWindowDoesNotTouchFreedControls) {
    ViewerHost host(696, 480);
    auto packet = MakePacket(Names(3));
    host.Build(packet.get());
    // Deleting the window deletes its child controls too. The viewer has to notice this, answer
    // null and ignore new values, and its own destruction afterwards must not delete them a second
    // time.
    delete host.window;
    EXPECT_EQ(host.viewer->Label(0), nullptr);
    EXPECT_EQ(host.viewer->ValueBox(2), nullptr);
    host.viewer->SetValueText(2, "1");
    host.viewer.reset();
}

// Markup in a name must appear as typed, and unlike in a tick box the ampersand stays single: a
// label without a buddy has no shortcut to mark.
TEST(PannelloVisoreText, NamesAreShownAsTheyRead) {
    ViewerHost host(696, 480);
    auto packet = MakePacket({"<b>RPM</b>", "A&B"});
    host.Build(packet.get());
    EXPECT_EQ(host.viewer->Label(0)->text(), "<b>RPM</b>");
    EXPECT_EQ(host.viewer->Label(0)->textFormat(), Qt::PlainText);
    EXPECT_EQ(host.viewer->Label(1)->text(), "A&B");
}

// Quantities whose widest values need more than the designed 100 pixels: a signed 32-bit
// with two decimals, a 32-bit running time, a signed one with three decimals, a byte.
std::unique_ptr<PacchettoCons> WidePacket() {
    // The last list holds the decimals. They add to the width: the lower bound of Offset takes a
    // sign, ten digits, the separator and two decimals, 14 characters in all, while Gear needs
    // three.
    return std::make_unique<PacchettoCons>(
        std::vector<std::uint8_t>{5, 2, 4, 0}, std::vector<double>{0, 0, 0, 0},
        std::vector<std::string>{"Offset", "Running time", "Torque", "Gear"},
        std::vector<double>{-2147483648.0, 0, -1000, 0},
        std::vector<double>{2147483647.0, 4294967295.0, 1000, 255}, std::vector<int>{1, 2, 3, 4},
        std::vector<int>{2, 0, 3, 0});
}

TEST(PannelloVisoreValues, EveryBoxShowsItsWidestValueWholeFromItsStart) {
    // The format settings are shared with other tests, so the last line of this one sets the
    // separator back to a point.
    Formats().decimalSeparator = ',';
    auto packet = WidePacket();
    EXPECT_EQ(WidestValueText(*packet, 0), "-2147483648,00");
    EXPECT_EQ(WidestValueText(*packet, 1), "4294967295");
    EXPECT_EQ(WidestValueText(*packet, 2), "-1000,000");
    EXPECT_EQ(WidestValueText(*packet, 3), "255");
    for (const QSize window : {QSize(696, 480), QSize(1200, 600)})
        for (const bool zoom : {false, true}) {
            ViewerHost host(window.width(), window.height());
            host.Build(packet.get());
            if (zoom)
                host.viewer->ZoomLayout();
            for (int n = 0; n < 4; ++n) {
                QLineEdit* box = host.viewer->ValueBox(n);
                const QString widest = QString::fromStdString(WidestValueText(*packet, n));
                EXPECT_TRUE(FitsIn(box, widest)) << widest.toStdString() << " zoom " << zoom;
                // Only the normal layout promises the designed 100 pixels as a minimum; in the
                // zoom layout the width follows from the window.
                EXPECT_GE(box->width(), zoom ? 0 : 100);
                EXPECT_LE(box->geometry().right(), host.window->ClientArea()->width());
                host.viewer->SetValueText(n, widest.toStdString());
                // A line edit scrolls to its cursor, so with the cursor at 0 a value too long for
                // its box would still show its sign and first digits.
                EXPECT_EQ(box->cursorPosition(), 0) << widest.toStdString();
            }
            if (!zoom) {
                // The right column's labels stay clear of the left column's boxes.
                EXPECT_LT(host.viewer->ValueBox(0)->geometry().right(),
                          host.viewer->Label(3)->geometry().left());
                // Box 0 belongs to Offset, which has the widest value of the four and so decides
                // the width checked here.
                QLineEdit* widest = host.viewer->ValueBox(0);
                EXPECT_GT(widest->width(), 100);
                // Widened only as far as the widest value needs.
                EXPECT_FALSE(FitsIn(widest, "-2147483648,000")) << "wider than needed";
                // Where the window has the room, the digits keep their designed size.
                if (window.width() == 1200) {
                    EXPECT_EQ(widest->font().pointSize(), 14);
                }
            }
        }
    Formats().decimalSeparator = '.';
}

// The digits' size each layout settles on, for boxes of several sizes and values of several
// widths: the designed 14 points in the normal layout where they fit, smaller in low rows or
// narrow boxes; in the zoom layout as high as the box, smaller where the widest value is too wide.
struct FontCase {
    // The flag wide picks the four quantities of WidePacket; without it there are twelve bytes of
    // three digits at most.
    QSize window;
    bool zoom;
    bool wide;
    int pointSize;
};

TEST(PannelloVisoreValues, EachLayoutSettlesOnTheLargestDigitsThatFit) {
    // Comparing pairs shows which limit acts. At 696 x 480 the wide values push 14 down to 12
    // because of the width, while at 800 x 330 both packets get 13, so the row height decides. In
    // the zoom layout twelve rows of 480 pixels give boxes of 28, or 21 points at 96 dots per
    // inch; the wide packet has boxes of 83 but stops at 43, where its longest value still fits.
    const std::vector<FontCase> cases = {
        {{696, 480}, false, false, 14},  {{696, 480}, false, true, 12},
        {{800, 330}, false, false, 13},  {{800, 330}, false, true, 13},
        {{333, 251}, false, false, 9},   {{333, 251}, false, true, 8},
        {{1200, 600}, false, true, 14},  {{520, 700}, false, true, 8},
        {{696, 480}, true, false, 21},   {{696, 480}, true, true, 43},
        {{1200, 600}, true, true, 77},   {{400, 600}, true, true, 23},
        {{1920, 1000}, true, false, 60}, {{300, 900}, true, true, 16},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width()) + "x" + std::to_string(c.window.height()) +
                     (c.zoom ? " zoom" : " normal") + (c.wide ? " wide" : ""));
        ViewerHost host(c.window.width(), c.window.height());
        auto packet = c.wide ? WidePacket() : MakePacket(Names(12));
        host.Build(packet.get());
        if (c.zoom)
            host.viewer->ZoomLayout();
        const QLineEdit* first = host.viewer->ValueBox(0);
        EXPECT_EQ(first->font().pointSize(), c.pointSize);
        // One size serves all boxes, so the widest value also sets the digits of the narrow ones.
        for (int n = 1; n < host.viewer->ShownCount(); ++n)
            EXPECT_EQ(host.viewer->ValueBox(n)->font(), first->font()) << n;
    }
}

} // namespace
