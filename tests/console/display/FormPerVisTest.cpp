/*
 * Checks that the data window always returns to filling the page of its host area, at position 0,0
 * and in the viewport's size. Each test builds a ViewerHost of a given size, disturbs the window
 * by mouse, by code or by closing it, and compares its geometry with PageSize. A resize or a
 * double click triggers the fitting; a move alone does not.
 */
#include "tests/console/display/ViewerHost.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace platform;

namespace {

QSize PageSize(const ViewerHost& host) {
    return host.area.viewport()->size();
}

TEST(FormPerVis, StartsAsTheDesignedWindowFillingThePage) {
    ViewerHost host(772, 500);
    TFormPerVis* w = host.window;
    EXPECT_EQ(w->objectName(), "FormPerVis");
    EXPECT_EQ(w->windowTitle(), "Console Dati");
    EXPECT_EQ(w->font().pixelSize(), 10);
    EXPECT_EQ(w->parentWidget(), host.area.viewport());
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_EQ(w->size(), PageSize(host));
    // Its own caption bar sits above the client area.
    EXPECT_GT(w->ClientArea()->mapTo(w, QPoint(0, 0)).y(), 10);
    EXPECT_EQ(host.area.subWindowList().size(), 1);
}

TEST(FormPerVis, ResizingByTheBorderSnapsBackToFillThePage) {
    ViewerHost host(800, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.area)); // mouse input needs it
    TFormPerVis* w = host.window;
    // Two pixels inside the lower right corner, so that the press lands on the frame and starts a
    // resize, not a click in the client area.
    const QPoint corner(w->width() - 2, w->height() - 2);
    QTest::mouseMove(w, corner); // the frame picks its resize mode on hover
    QTest::mousePress(w, Qt::LeftButton, {}, corner);
    QTest::mouseMove(w, corner - QPoint(300, 200));
    QTest::mouseRelease(w, Qt::LeftButton, {}, corner - QPoint(300, 200));
    EXPECT_EQ(w->size(), PageSize(host));
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_TRUE(w->isVisible());

    w->move(30, 40);
    w->resize(200, 100);
    EXPECT_EQ(w->size(), PageSize(host));
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_TRUE(w->isVisible());
}

TEST(FormPerVis, DoubleClickOnTheWindowBringsItBack) {
    ViewerHost host(800, 600);
    TFormPerVis* w = host.window;
    // The position stays changed until something asks for a fit, which gives the double click
    // something to undo.
    w->move(120, 90);
    ASSERT_EQ(w->pos(), QPoint(120, 90));
    QTest::mouseDClick(w->ClientArea(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    EXPECT_EQ(w->size(), PageSize(host));
}

TEST(FormPerVis, FittingFollowsAGrownPageAndShowsAClosedWindowAgain) {
    ViewerHost host(640, 480);
    TFormPerVis* w = host.window;
    host.area.resize(900, 700);
    ASSERT_EQ(PageSize(host), QSize(900, 700));
    w->FormResize();
    EXPECT_EQ(w->size(), QSize(900, 700));

    // Closing only hides the window, so the pointer stays valid and the fitting can show it again.
    w->close();
    ASSERT_FALSE(w->isVisible());
    w->FormDblClick();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->size(), QSize(900, 700));
}

} // namespace
