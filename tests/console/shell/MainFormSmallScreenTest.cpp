#include "console/live/PacchettoCons.h"
#include "console/live/ValueText.h"
#include "platform/qt/QtText.h"
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/TextRoom.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace console;
using namespace platform;

namespace {

// A 1600 × 900 screen at scale 2: the main window has 800 × 450 logical pixels.
class ScaledScreenRig : public MainFormRig {
protected:
    static void SetUpTestSuite() {
        qputenv("QT_SCALE_FACTOR", "2");
        MainFormRig::SetUpTestSuite();
    }

    // The data window follows the page, which may come to its size a little later.
    void Settle() {
        auto* dataWindow = form->findChild<TFormPerVis*>();
        ASSERT_NE(dataWindow, nullptr);
        ASSERT_TRUE(
            WaitFor([&] { return dataWindow->size() == dataWindow->parentWidget()->size(); }));
        QApplication::processEvents();
    }
};

class MainFormSmallScreenTest : public ScaledScreenRig, public ::testing::WithParamInterface<bool> {
protected:
    void OpenSmall() {
        WriteSettingsFile(device, start / "English.dvl");
        StartEcu();
        Open();
        form->showNormal();
        form->resize(800, 450);
        ASSERT_TRUE(WaitFor([&] { return form->size() == QSize(800, 450); }, 5000))
            << form->width() << "x" << form->height();
        if (GetParam())
            Item("Zoom")->trigger();
        Settle();
    }

    // Whether the control `of` gives comes whole into the data window's view, scrolled to if
    // need be. A late resize of the window builds the controls anew: each is looked up again.
    static bool Reachable(QScrollArea* scroller, const std::function<QWidget*()>& of) {
        scroller->ensureWidgetVisible(of(), 0, 0);
        QApplication::processEvents();
        QWidget* control = of();
        const QRect seen(control->mapTo(scroller->viewport(), QPoint(0, 0)), control->size());
        return scroller->viewport()->rect().contains(seen);
    }
};

TEST_P(MainFormSmallScreenTest, EveryLabelAndValueIsReachableAndEveryValueFitsItsBox) {
    OpenSmall();
    ASSERT_DOUBLE_EQ(form->devicePixelRatioF(), 2.0);
    auto* scroller = form->findChild<QScrollArea*>("FormPerVisScroll");
    ASSERT_NE(scroller, nullptr);
    const PacchettoCons* packet = form->Session().ConsolePacket();
    PannelloVisore* viewer = Probe(*form).Viewer();
    ASSERT_NE(viewer, nullptr);
    const std::vector<std::string> widest = WidestShownValueTexts(*packet);
    ASSERT_EQ(static_cast<int>(widest.size()), viewer->ShownCount());
    // More quantities than rows of the zoom layout: the last ones lie below the window.
    ASSERT_GT(viewer->ShownCount(), 10);
    form->Values(widest);
    for (int n = 0; n < viewer->ShownCount(); ++n) {
        EXPECT_TRUE(Reachable(scroller, [&] { return viewer->Label(n); })) << n;
        EXPECT_TRUE(Reachable(scroller, [&] { return viewer->ValueBox(n); })) << n;
        QLabel* label = viewer->Label(n);
        QLineEdit* box = viewer->ValueBox(n);
        EXPECT_TRUE(FitsIn(box, Q(widest[n]))) << widest[n];
        EXPECT_TRUE(FitsInHeight(box, Q(widest[n]))) << widest[n];
        EXPECT_TRUE(FitsIn(label, label->text())) << label->text().toStdString();
    }
}

using MainFormRoomyScreenTest = ScaledScreenRig;

// Where the layout fits, nothing scrolls: the described layout keeps its sizes.
TEST_F(MainFormRoomyScreenTest, TheNormalLayoutDoesNotScrollWhereItFits) {
    WriteSettingsFile(device, start / "English.dvl");
    StartEcu();
    Open();
    form->showNormal();
    form->resize(1100, 800);
    ASSERT_TRUE(WaitFor([&] { return form->size() == QSize(1100, 800); }, 5000));
    Settle();
    auto* scroller = form->findChild<QScrollArea*>("FormPerVisScroll");
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0);
    PannelloVisore* viewer = Probe(*form).Viewer();
    ASSERT_NE(viewer, nullptr);
    const int rowHeight = form->findChild<TFormPerVis*>()->height() / 20;
    for (int n = 0; n < viewer->ShownCount(); ++n)
        EXPECT_EQ(viewer->ValueBox(n)->height(), rowHeight) << n;
}

INSTANTIATE_TEST_SUITE_P(Layouts, MainFormSmallScreenTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Zoom" : "Normal"; });

} // namespace
