#include "tests/console/shell/MainFormRig.h"

#include "console/messages/MessageNumbers.h"
#include "tests/support/ShorterTimeouts.h"

#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QWindow>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The window ids of a property of the root window, as xprop gives them.
std::vector<WId> RootWindows(const char* property) {
    QProcess xprop;
    xprop.start("xprop", {"-root", property});
    xprop.waitForFinished(5000);
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400005, 0x600007"
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    std::vector<WId> ids;
    const qsizetype hash = out.indexOf('#');
    if (hash < 0)
        return ids;
    for (const QString& id : out.mid(hash + 1).split(',', Qt::SkipEmptyParts))
        ids.push_back(static_cast<WId>(id.trimmed().toULongLong(nullptr, 16)));
    return ids;
}

// The screen as the private X server holds it (an XWD file it keeps up to date), null without
// one. Reading a window back through the server (GetImage, xwd) gives black for a box framed by
// openbox, though the screen shows it: only the screen's own pixels tell what a user sees.
QImage Screen() {
    QFile file(qEnvironmentVariable("DRAVINA_TEST_FRAMEBUFFER"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    auto field = [&bytes](int n) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + 4 * n;
        return static_cast<int>((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    };
    if (bytes.size() < 100)
        return {};
    // The header's fields: its size, the picture's width and height, the byte order, bits a
    // pixel, bytes a line and the colour map's entries.
    const int header = field(0), width = field(4), height = field(5), lsbFirst = field(7) == 0;
    const int bits = field(11), line = field(12), colours = field(19);
    const qsizetype data = header + 12 * static_cast<qsizetype>(colours);
    if (bits != 32 || !lsbFirst || data + static_cast<qsizetype>(line) * height > bytes.size())
        return {};
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()) + data, width, height, line,
                  QImage::Format_RGB32)
        .copy();
}

// The share of the widget's pixels that the screen shows as the widget painted them.
double ShownShare(QWidget& widget) {
    const QImage screen = Screen();
    if (screen.isNull())
        return 0;
    const QImage painted = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = screen.copy(
        QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size() * widget.devicePixelRatio()));
    if (painted.size() != shown.size())
        return 0;
    qsizetype same = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            same += painted.pixel(x, y) == shown.pixel(x, y);
    return static_cast<double>(same) / (static_cast<double>(painted.width()) * painted.height());
}

// A real click of the pointer, through the X server and the window manager. A synced move
// waits for the pointer to move, some 15 s when it is already there: so step beside it first.
void Click(QPoint global) {
    const QString x = QString::number(global.x());
    ASSERT_EQ(
        QProcess::execute("xdotool", {"mousemove", x, QString::number(global.y() + 1), "mousemove",
                                      "--sync", x, QString::number(global.y()), "click", "1"}),
        0);
}

void Settle(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// What became of the box of one start.
struct BoxSeen {
    bool shown = false;
    // Above every other window, and the one the manager gave the focus.
    bool onTop = false;
    bool focused = false;
    // Drawn on the screen as Qt painted it, most of it at least (a pointer may stand over it).
    bool drawn = false;
    QString text;
};

// Looks at every box from inside its own modal run, as a user's eye would, then answers it.
class BoxWatch {
public:
    BoxWatch() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start(10);
    }
    BoxSeen seen;

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered_)
            return;
        answered_ = box;
        seen.shown = true;
        seen.text = box->text();
        const WId id = box->winId();
        // The manager has a moment to place and focus the box.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end &&
               !(seen.onTop && seen.focused && seen.drawn)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            20);
            const std::vector<WId> stacking = RootWindows("_NET_CLIENT_LIST_STACKING");
            const std::vector<WId> active = RootWindows("_NET_ACTIVE_WINDOW");
            seen.onTop = !stacking.empty() && stacking.back() == id;
            seen.focused = !active.empty() && active.front() == id;
            seen.drawn = ShownShare(*box) > 0.9;
        }
        box->done(QMessageBox::Ok);
    }

    QTimer timer_;
    QPointer<QMessageBox> answered_;
};

// The rig scripts the dialogs; here Qt's own boxes show, as the program shows them.
class MainFormManagerTest : public MainFormRig {
protected:
    void SetUp() override {
        MainFormRig::SetUp();
        scripted_ = SetAppDialogs(nullptr);
    }
    void TearDown() override {
        SetAppDialogs(scripted_);
        MainFormRig::TearDown();
    }

private:
    Dialogs* scripted_ = nullptr;
};

// What a user does while the hourglass shows, through the X server as the checks go on.
enum class Meanwhile { Waits, ClicksInTheWindow, ClicksTheConsoleMenu, PressesReturn };

struct SilentStartRow {
    const char* name;
    Meanwhile user;
};

// Named in the test list by its row, not by its bytes.
void PrintTo(const SilentStartRow& row, std::ostream* out) {
    *out << row.name;
}

class SilentEcuStart : public MainFormManagerTest,
                       public ::testing::WithParamInterface<SilentStartRow> {
protected:
    // Five checks at a third of their time-outs still outlast the user's act a second in.
    ShorterTimeouts shorter{"0.3"};
};

// Started from the Console menu with the pointer, as a user does, against an ECU that never
// answers the presence check: every time the box comes once the five checks are done, above
// the main window, with the focus and drawn on the screen, and the console stays idle until it
// is answered.
TEST_P(SilentEcuStart, ShowsItsBoxOnTopEveryTime) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_FALSE(RootWindows("_NET_SUPPORTING_WM_CHECK").empty()) << "no window manager";
    StartEcu([](ConsoleOptions& o) { o.faults.noAnswer = "?"; });
    WriteSettingsFile(device, start / "English.dvl");
    Open();
    ASSERT_TRUE(WaitFor([&] { return form->isActiveWindow(); })) << "the window got no focus";
    Settle(500);

    QMenuBar* bar = form->menuBar();
    QMenu* menu = Menu("ConsoleMenu");
    const QPoint menuTitle = bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center());
    const QPoint middle = form->mapToGlobal(form->rect().center());
    QStringList xdotool;
    switch (GetParam().user) {
    case Meanwhile::Waits:
        break;
    case Meanwhile::ClicksInTheWindow:
        xdotool = {"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click",
                   "1"};
        break;
    case Meanwhile::ClicksTheConsoleMenu:
        xdotool = {"mousemove", QString::number(menuTitle.x()), QString::number(menuTitle.y()),
                   "click", "1"};
        break;
    case Meanwhile::PressesReturn:
        xdotool = {"key", "Return"};
        break;
    }
    BoxWatch watch;
    const int kTries = 3;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("start " + std::to_string(attempt + 1));
        watch.seen = {};
        Click(menuTitle);
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 5000)) << "the menu did not open";
        Click(menu->mapToGlobal(menu->actionGeometry(Item("AvviaConsole")).center()));
        if (!xdotool.isEmpty()) {
            ASSERT_TRUE(QProcess::startDetached("xdotool", QStringList{"sleep", "1"} + xdotool));
        }
        const BoxSeen& seen = watch.seen;
        EXPECT_TRUE(WaitFor([&] { return seen.shown; }, 20000)) << "no box came";
        EXPECT_EQ(seen.text.toStdString(), english[Msg::EcuAnswersWrongly]);
        EXPECT_TRUE(seen.onTop) << "the box stayed under another window";
        EXPECT_TRUE(seen.focused) << "the box did not get the focus";
        EXPECT_TRUE(seen.drawn) << "the box is not drawn on the screen";
        EXPECT_FALSE(Running());
        EXPECT_TRUE(Item("AvviaConsole")->isEnabled());
        Settle(200);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TheUser, SilentEcuStart,
    ::testing::Values(SilentStartRow{"Waits", Meanwhile::Waits},
                      SilentStartRow{"ClicksInTheWindow", Meanwhile::ClicksInTheWindow},
                      SilentStartRow{"ClicksTheConsoleMenu", Meanwhile::ClicksTheConsoleMenu},
                      SilentStartRow{"PressesReturn", Meanwhile::PressesReturn}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
