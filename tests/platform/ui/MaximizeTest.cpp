#include "platform/ui/Maximize.h"
#include "platform/ui/Application.h"
#include "tests/support/HeadlessWayland.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace platform;

namespace {

class Maximize : public ::testing::Test {
protected:
    // Runs once for this fixture and again for the one derived from it, and Qt allows a single
    // application object, hence the check for an existing one. argc and argv are static because Qt
    // keeps referring to them as long as the application lives.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_platform_ui";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new Application(argc, argv);
    }

    // Serves events for a while, so that whatever the server or a manager does has arrived.
    static void Settle(int ms = 300) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
};

TEST_F(Maximize, ShownWindowTakesTheScreensAvailableArea) {
    QWidget window;
    window.setGeometry(112, 129, 772, 587);
    ShowMaximized(window);
    window.show();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) &&
           std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents();
    Settle();
    ASSERT_NE(window.screen(), nullptr);
    EXPECT_TRUE(window.isMaximized());
    // On Wayland the frame is drawn by the client and placed by the compositor.
    if (!OnHeadlessWayland()) {
        EXPECT_EQ(window.frameGeometry(), window.screen()->availableGeometry());
    }
}

// What a manager announces on the root window, set by hand on a server that has none.
class ManagerAnnouncement : public Maximize {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "asks an X server; the platform is "
                         << Std(QGuiApplication::platformName());
        connection_ = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        ASSERT_FALSE(WindowManagerMaximizes()) << "the server already has a manager";
    }
    void TearDown() override {
        // Teardown also runs after a skipped SetUp, where the connection was not set and there is
        // nothing to undo.
        if (!connection_)
            return;
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
            xcb_delete_property(connection_, root_, Atom(name));
        for (xcb_window_t window : windows_)
            xcb_destroy_window(connection_, window);
        xcb_flush(connection_);
    }

    static std::string Std(const QString& text) { return text.toStdString(); }

    xcb_atom_t Atom(const char* name) {
        const auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    xcb_window_t NewWindow() {
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        windows_.push_back(window);
        return window;
    }
    // Called with the root it announces a manager; called with the manager's own window it
    // confirms that the window is still a manager's. A live manager needs both to carry the same
    // id.
    void Names(xcb_window_t on, xcb_window_t manager) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, on,
                            Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1, &manager);
    }
    void Supports(const std::vector<const char*>& names) {
        std::vector<xcb_atom_t> atoms;
        for (const char* name : names)
            atoms.push_back(Atom(name));
        // Replacing also matters for an empty list: the property then has zero length instead of
        // keeping the previous case's atoms.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, Atom("_NET_SUPPORTED"),
                            XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    // The answer once the server has taken every request (a round trip orders them).
    bool Answer() {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return WindowManagerMaximizes();
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<xcb_window_t> windows_;
};

TEST_F(ManagerAnnouncement, OnlyALiveManagerThatMaximizesBothWaysCounts) {
    const std::vector<const char*> both = {"_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT",
                                           "_NET_WM_STATE_MAXIMIZED_HORZ"};
    enum class Manager { Live, NamesNothing, Destroyed };
    struct Case {
        const char* name;
        Manager manager;
        std::vector<const char*> supported;
        bool maximizes;
    } cases[] = {
        {"live manager, both directions", Manager::Live, both, true},
        {"another client's window left on the root", Manager::NamesNothing, both, false},
        {"manager's window destroyed", Manager::Destroyed, both, false},
        {"live manager, vertical only", Manager::Live, {"_NET_WM_STATE_MAXIMIZED_VERT"}, false},
        {"live manager, nothing supported", Manager::Live, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case carries no property yet, so in the NamesNothing case only the
        // root points at it.
        const xcb_window_t manager = NewWindow();
        Names(root_, manager);
        if (c.manager == Manager::Live || c.manager == Manager::Destroyed)
            Names(manager, manager);
        if (c.manager == Manager::Destroyed) {
            // The root still names this id after the window is gone. Dropping it from windows_
            // keeps teardown from destroying it twice.
            xcb_destroy_window(connection_, manager);
            windows_.pop_back();
        }
        Supports(c.supported);
        EXPECT_EQ(Answer(), c.maximizes);
    }
}

} // namespace
