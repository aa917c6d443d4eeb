#include "tests/console/shell/MainFormRig.h"

#include <QFontInfo>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace console;
using namespace platform;

namespace {

// The X server's resources say 192 dpi, as a desktop's settings for a dense screen do. The
// connection stays open: the last client going would reset the server and its resources.
xcb_connection_t* SayDpi(const char* dpi) {
    const char* display = std::getenv("DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!display || !platform || std::strcmp(platform, "xcb") != 0)
        return nullptr;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(connection))
        return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screens.data->root,
                        XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(resources.size()), resources.data());
    xcb_flush(connection);
    return connection;
}

class MainFormDenseScreenTest : public MainFormRig {
protected:
    static void SetUpTestSuite() {
        connection_ = SayDpi("192");
        MainFormRig::SetUpTestSuite();
    }
    static void TearDownTestSuite() {
        if (connection_)
            xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    static inline xcb_connection_t* connection_ = nullptr;
};

// Twice the dpi, twice the device pixels for every logical one: the designed sizes and the
// fonts grow alike, and a point is as many logical pixels as at 96 dpi.
TEST_F(MainFormDenseScreenTest, TheWindowFollowsTheServersDpi) {
    if (!connection_)
        GTEST_SKIP() << "the X server's resources need the xcb platform";
    WriteSettingsFile(device, start / "English.dvl");
    StartEcu();
    Open();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(form->devicePixelRatioF(), 2.0);
    EXPECT_EQ(form->screen()->size(), QSize(1280, 1024) / 2);
    QToolButton* diagnosis = Button("DiagnosiSpeedButton");
    EXPECT_EQ(diagnosis->size(), QSize(37, 37));
    EXPECT_DOUBLE_EQ(diagnosis->devicePixelRatioF(), 2.0);
    PannelloVisore* viewer = Probe(*form).Viewer();
    ASSERT_NE(viewer, nullptr);
    QLineEdit* box = viewer->ValueBox(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->logicalDpiY(), 96);
    EXPECT_EQ(QFontInfo(viewer->Label(0)->font()).pixelSize(),
              QFontInfo(viewer->Label(0)->font()).pointSize() * 96 / 72);
}

} // namespace
