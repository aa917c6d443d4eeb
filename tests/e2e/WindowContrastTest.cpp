// Every window of both programs on Fusion with a light and a dark palette: each text it shows
// must stand out from what is drawn behind it (WCAG's 4.5:1), a fifth of each glyph of a
// button by 3:1, and the plots take their ground from the palette.

#include "console/display/RecordingViewer.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/MessageNumbers.h"
#include "flasher/CMainForm.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/QtDialogs.h"
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/UserDataHome.h"

#include <qcustomplot.h>

#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>

#include <map>
#include <sstream>

namespace {

// Both limits are compared with `<`, so a ratio of exactly 4.5 or 3.0 passes. The scale runs from
// 1 for equal colours to 21 for black on white.
constexpr double kText = 4.5;
constexpr double kGlyph = 3.0;
// An outline or a mark inside: a fifth of the glyph.
constexpr double kGlyphShare = 0.2;

// Each setColor without a group writes the colour for the active, inactive and disabled groups
// alike, so the roles below hold for a window whether or not it has the focus.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x24, 0x24, 0x24);
    const QColor light(Qt::white);
    const QColor grey(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, light);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, light);
    p.setColor(QPalette::PlaceholderText, grey);
    p.setColor(QPalette::Text, light);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, light);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
    p.setColor(QPalette::Dark, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Link, QColor(0x6a, 0xb0, 0xf3));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, light);
    // Has to come after the calls above: they also write the disabled group, and would put white
    // back over this grey.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, grey);
    return p;
}

QString Hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// The colour most of `image` has, leaving out `hole` (where a glyph stands): what stands
// behind a text, which covers little of its area. Colours are counted in bins of 16 levels a
// channel, so a style's gradient counts as one colour.
QColor Ground(const QImage& image, const QRect& hole = {}) {
    // Channel sums are kept beside the count so that the result is the mean of the real colours in
    // the bin, not the bin's lower corner.
    struct Bin {
        int n = 0;
        double r = 0, g = 0, b = 0;
    };
    std::map<int, Bin> bins;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The default `hole` is a null rectangle, which contains no point, so without one
            // every pixel counts.
            if (hole.contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            // For #353535 each channel is 53, and 53 / 16 = 3, so the key is 3 << 8 | 3 << 4 | 3 =
            // 0x333. The first access creates a bin with zero sums.
            Bin& bin = bins[(c.red() / 16) << 8 | (c.green() / 16) << 4 | c.blue() / 16];
            ++bin.n;
            bin.r += c.red();
            bin.g += c.green();
            bin.b += c.blue();
        }
    const Bin* most = nullptr;
    // The strict `>` keeps the earlier bin on a tie, and the map is ordered by key, so the lower
    // key wins and the result does not depend on the order of the pixels.
    for (const auto& [key, bin] : bins)
        if (!most || bin.n > most->n)
            most = &bin;
    // With no pixel counted, from an empty image or a hole over all of it, the colour returned is
    // invalid; callers test isValid() and leave the control unmeasured.
    if (!most)
        return {};
    // A bin that holds a single colour gives back exactly that colour, which VisitPlot relies on
    // when it compares the ground with the palette by `!=`.
    return QColor(qRound(most->r / most->n), qRound(most->g / most->n), qRound(most->b / most->n));
}

// The share of a glyph's coverage that stands out from `ground` by 3:1: its outline or a
// mark inside is enough to see it by.
double StandingOut(const QImage& glyph, const QColor& ground) {
    // Pixels are weighted by their alpha, so a half-transparent edge pixel counts half in both
    // sums. With a coverage of 100 of which 20 reach the ratio, the share is 0.2, which just
    // passes kGlyphShare.
    double covered = 0, standing = 0;
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x) {
            const QColor c = glyph.pixelColor(x, y);
            covered += c.alphaF();
            standing += Contrast(c, ground) >= kGlyph ? c.alphaF() : 0;
        }
    // A fully transparent glyph would divide by zero; it gets 0 instead and so fails in
    // CheckGlyph.
    return covered > 0 ? standing / covered : 0;
}

// Goes over every visible, enabled control of a shown window: the foreground colour its
// palette gives, against the colour the window's picture actually has behind it.
class ContrastWalk {
public:
    // The whole walk happens here: when the constructor returns, `measured` and `failures` are
    // final. The window must already be shown, since hidden children are passed over.
    explicit ContrastWalk(QWidget* window) : window_(window) {
        // Pending layout and paint events are handled first, so that the picture and the geometry
        // read later from the widgets belong to the same state.
        QCoreApplication::processEvents();
        shot_ = window->grab().toImage();
        scale_ = shot_.devicePixelRatio();
        // The search is recursive but returns only descendants, not the window itself. Comparing
        // w->window() leaves out child dialogs, which are windows of their own and not in this
        // picture, and an empty visible region leaves out controls that are clipped away.
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && w->window() == window &&
                !w->visibleRegion().isEmpty())
                Visit(w);
    }

    // Counts the checks that found a ground to compare with, passed or failed. Expect() sets a
    // minimum for it, so a walk that found nothing cannot pass for lack of failures.
    int measured = 0;
    std::vector<std::string> failures;

    std::string Report() const {
        std::ostringstream out;
        out << window_->objectName().toStdString() << ": " << failures.size() << " of " << measured
            << " below the contrast they need\n";
        for (const std::string& f : failures)
            out << "  " << f << "\n";
        return out.str();
    }

private:
    // The picture is in device pixels while widgets count in logical ones, so the position is
    // first mapped to the window and then scaled. At a ratio of 2, an area of 30 x 8 at window
    // position (10, 20) is cut out as 60 x 16 at (20, 40).
    QImage Behind(QWidget* w, const QRect& area) const {
        const QRect r(w->mapTo(window_, area.topLeft()), area.size());
        return shot_.copy(QRect((r.topLeft().toPointF() * scale_).toPoint(), r.size() * scale_));
    }

    // A widget without an object name is reported by its class in brackets, and the text is cut to
    // 40 characters so that a full message pane does not flood the report.
    static std::string Name(QWidget* w, const QString& text) {
        const QString name = w->objectName().isEmpty()
                                 ? QString("(%1)").arg(w->metaObject()->className())
                                 : w->objectName();
        return (name + " \"" + text.left(40) + "\"").toStdString();
    }

    // The frame a style draws round a control is left out: only its face is behind the text.
    QColor GroundOf(QWidget* w, const QRect& area, const QRect& hole = {}) const {
        // Three pixels come off each side only if both sides are longer than 12, so at least 7
        // remain: 13 becomes 7, while an area 12 high is taken whole.
        const QRect face =
            area.width() > 12 && area.height() > 12 ? area.adjusted(3, 3, -3, -3) : area;
        // `hole` arrives in the widget's coordinates and is moved to count from the corner of the
        // face: with the face at (3, 3), a hole at (10, 10) becomes (7, 7).
        const QImage behind = Behind(w, face);
        return behind.isNull() ? QColor() : Ground(behind, hole.translated(-face.topLeft()));
    }

    void Check(QWidget* w, const QString& text, const QColor& ink, const QRect& area) {
        const QColor ground = GroundOf(w, area);
        // No ground means there was nothing to compare with; returning before `++measured` keeps
        // such a control out of the count.
        if (!ground.isValid())
            return;
        const double ratio = Contrast(ink, ground);
        ++measured;
        if (ratio < kText) {
            std::ostringstream out;
            out << Name(w, text) << ": " << Hex(ink).toStdString() << " on "
                << Hex(ground).toStdString() << " is " << ratio << ":1, needs " << kText << ":1";
            failures.push_back(out.str());
        }
    }

    // Measured against what lies round the glyph.
    void CheckGlyph(QAbstractButton* button) {
        // Takes the icon to be centred in the button, which fits only a button without a caption;
        // Visit calls this for no other.
        QRect place(QPoint(), button->iconSize());
        place.moveCenter(button->rect().center());
        const QColor ground = GroundOf(button, button->rect(), place);
        if (!ground.isValid())
            return;
        // The icon is rendered on its own and not cut from the window's picture, because its alpha
        // channel is needed to tell the glyph from the button behind it.
        const QImage glyph = button->icon().pixmap(button->iconSize()).toImage();
        const double share = StandingOut(glyph, ground);
        ++measured;
        if (share < kGlyphShare) {
            std::ostringstream out;
            out << Name(button, "glyph") << ": " << qRound(share * 100)
                << "% of it stands out from " << Hex(ground).toStdString() << " by " << kGlyph
                << ":1, needs " << qRound(kGlyphShare * 100) << "%";
            failures.push_back(out.str());
        }
    }

    // The branches go by class, and a widget of none of them adds nothing to the count, so a new
    // kind of control that draws its own text needs a branch here.
    void Visit(QWidget* w) {
        const QColor ink = w->palette().color(w->foregroundRole());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty())
                Check(w, label->text(), ink, w->rect());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // An empty box is measured too: the colours wait for the text to come.
            Check(w, edit->text(), w->palette().color(QPalette::Text), w->rect());
        } else if (auto* pane = qobject_cast<QPlainTextEdit*>(w)) {
            // The viewport is measured, not the pane, so that the frame and scroll bars do not
            // count as ground; the text colour still comes from the pane's own palette.
            Check(pane->viewport(), pane->toPlainText(), w->palette().color(QPalette::Text),
                  pane->viewport()->rect());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty())
                Check(w, button->text(), ink, w->rect());
            // A glyph beside a caption only decorates it; without one it is what tells.
            if (button->text().isEmpty() && !button->icon().isNull())
                CheckGlyph(button);
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // Each tab is measured on its own rectangle, since the selected tab may have another
            // ground than the rest.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    Check(w, tabs->tabText(i), ink, tabs->tabRect(i));
        } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
            // The style draws the menu titles in the button text colour.
            for (QAction* title : bar->actions())
                if (title->isVisible() && !title->text().isEmpty())
                    Check(w, title->text(), w->palette().color(QPalette::ButtonText),
                          bar->actionGeometry(title));
        } else if (auto* plot = qobject_cast<QCustomPlot*>(w)) {
            VisitPlot(plot);
        }
    }

    // Adds one measurement for the ground, one for each visible axis of the plot's main axis
    // rectangle and one for a visible legend, all taken against the plot's commonest colour.
    void VisitPlot(QCustomPlot* plot) {
        const QColor ground = Ground(Behind(plot, plot->rect()));
        const QColor base = plot->palette().color(QPalette::Base);
        ++measured;
        // An exact comparison, not a ratio: a plot with a fixed white ground fails on the dark
        // palette even if its labels could be read.
        if (ground != base)
            failures.push_back(Name(plot, "plot") + ": ground " + Hex(ground).toStdString() +
                               ", the palette's base " + Hex(base).toStdString());
        for (QCPAxis* axis : plot->axisRect()->axes())
            if (axis->visible())
                Check(plot, axis->objectName().isEmpty() ? "time axis" : axis->objectName(),
                      axis->tickLabelColor(), plot->rect());
        if (plot->legend->visible())
            Check(plot, "legend", plot->legend->textColor(), plot->rect());
    }

    // Borrowed: the window must outlive the walk, because Report() still asks it for its name.
    QWidget* window_;
    QImage shot_;
    qreal scale_ = 1;
};

// `name` becomes the last part of the test's name, so it may hold only what GoogleTest accepts
// there: letters, digits and underscores.
struct Theme {
    const char* name;
    bool dark;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages;
// otherwise it would print the bytes of the struct.
void PrintTo(const Theme& theme, std::ostream* out) {
    *out << theme.name;
}

class WindowContrastTest : public MainFormRig, public ::testing::WithParamInterface<Theme> {
protected:
    void SetUp() override {
        MainFormRig::SetUp();
        // The name is kept, not the pointer, because the application owns its style and deletes it
        // when another is set.
        previousStyle_ = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        // Must follow setStyle: the light palette is asked of the style now in place, which is
        // Fusion and no longer the previous one.
        QApplication::setPalette(GetParam().dark ? DarkPalette()
                                                 : QApplication::style()->standardPalette());
    }
    void TearDown() override {
        MainFormRig::TearDown();
        // Style and palette belong to the application, which outlives the test, so both are put
        // back. The style goes first, as the palette is read from it.
        QApplication::setStyle(QStyleFactory::create(previousStyle_));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    void OpenWithDevice() {
        StartEcu();
        WriteSettingsFile(device, start / "English.dvl");
        Open();
        // MainWindowAndItsPages takes its quantities from this packet, so its absence is reported
        // here and not as a null pointer there.
        ASSERT_NE(form->Session().ConsolePacket(), nullptr);
    }

    static void Expect(QWidget* window, int atLeast) {
        const ContrastWalk walk(window);
        EXPECT_GE(walk.measured, atLeast) << walk.Report();
        EXPECT_TRUE(walk.failures.empty()) << walk.Report();
    }

    // Measures the modal window that `open` shows, then closes it.
    static void ExpectModal(const std::function<void()>& open, int atLeast) {
        bool seen = false;
        // Has to be set up before open(), which does not return until the modal window is closed;
        // the measuring and the closing happen inside that call.
        OnModal([&](QWidget* modal) {
            seen = true;
            Expect(modal, atLeast);
            modal->close();
            // A window may ignore close(); rejecting a dialog ends its modal loop all the same, so
            // that open() returns.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        open();
        EXPECT_TRUE(seen) << "no window opened";
    }

private:
    QString previousStyle_;
};

// Pins the measure the other tests rest on. Black on white is (1 + 0.05) / (0 + 0.05) = 21; the
// grey at 4.48 would just fail kText, and red gives 1.05 / (0.2126 + 0.05), about 4.0.
TEST(Contrast, FollowsWcagRatios) {
    EXPECT_DOUBLE_EQ(Contrast(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(Contrast(Qt::white, Qt::white), 1.0);
    EXPECT_NEAR(Contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(Contrast(Qt::red, Qt::white), 4.0, 0.01);
}

TEST_P(WindowContrastTest, MainWindowAndItsPages) {
    OpenWithDevice();
    // The warning a map of several maps brings up, in its fixed black.
    auto* warning = form->findChild<QLabel*>("MlutiMapWarningLabel");
    ASSERT_NE(warning, nullptr);
    // The walk skips hidden widgets and empty labels, so the label needs both a text and show() to
    // be measured.
    warning->setText("Multi Map");
    warning->adjustSize();
    warning->show();
    const PacchettoCons* packet = form->Session().ConsolePacket();
    // One value goes in for each quantity that is shown, so that the labels for them have a text
    // and are not passed over as empty.
    std::vector<std::string> values;
    for (int i = 0; i < packet->QuantityCount(); ++i)
        if (packet->IsShown(i))
            values.push_back("1234");
    form->Values(values);
    auto* pages = form->findChild<QTabWidget*>("PageControl");
    ASSERT_NE(pages, nullptr);
    // Only the current page's controls are visible, so each page is brought to the front and the
    // whole window is walked again.
    for (int i = 0; i < pages->count(); ++i) {
        SCOPED_TRACE(pages->tabText(i).toStdString());
        pages->setCurrentIndex(i);
        Expect(form.get(), 10);
    }
}

TEST_P(WindowContrastTest, ConsoleDialogs) {
    OpenWithDevice();
    for (const char* item : {"Opzioni", "Porta", "BaudRate", "Diagnostica", "FineLinea"}) {
        SCOPED_TRACE(item);
        ExpectModal([&] { Item(item)->trigger(); }, 3);
    }
}

TEST_P(WindowContrastTest, RecordingsViewer) {
    OpenWithDevice();
    StartConsole();
    Item("AvviaAcquisizione")->trigger();
    // The condition looks at nothing but the clock: the recording is left to run for half a second
    // before it is stopped.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    WaitFor([&] { return std::chrono::steady_clock::now() > until; });
    Item("FermaAcquisizione")->trigger();
    // The start item being enabled again is taken as the sign that the recording has ended; the
    // folder is searched only after that.
    ASSERT_TRUE(WaitFor([&] { return Item("AvviaAcquisizione")->isEnabled(); }));
    Item("FermaConsole")->trigger();
    std::string med;
    for (const auto& entry : std::filesystem::directory_iterator(start / "DatiCons"))
        if (entry.path().extension() == ".med")
            med = entry.path().string();
    ASSERT_FALSE(med.empty());
    form->OpenRecording(med);
    auto* viewer = form->findChild<TRecordingViewer*>();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->isVisible());
    Expect(viewer, 3);
    viewer->close();
}

TEST_P(WindowContrastTest, MessageBoxes) {
    OpenWithDevice();
    QtDialogs boxes;
    // The tests' own dialogs are replaced by real boxes. The pointer handed back must be restored
    // at the end, because `boxes` is a local and would be left dangling.
    Dialogs* scripted = SetAppDialogs(&boxes);
    for (const auto icon : {Dialogs::Icon::Information, Dialogs::Icon::Warning,
                            Dialogs::Icon::Error, Dialogs::Icon::Question}) {
        ExpectModal(
            [&] {
                AppDialogs().Message(english[Msg::ExitQuestion], english[Msg::ExitCaption], icon,
                                     Dialogs::Buttons::YesNoCancel);
            },
            3);
    }
    SetAppDialogs(scripted);
}

TEST_P(WindowContrastTest, FessoltWindowAndItsDialogs) {
    // Declared before the window so that both folders are in place when it is constructed and, as
    // locals are destroyed in reverse order, go only after it.
    TempFolder home;
    UserDataHome dataHome{home / "data"};
    UserDataHome configHome{home / "config", "XDG_CONFIG_HOME"};
    flasher::TMainForm fessolt;
    fessolt.show();
    Expect(&fessolt, 6);
    for (const char* item : {"PortaCom", "BaudRate"}) {
        SCOPED_TRACE(item);
        ExpectModal([&] { fessolt.findChild<QAction*>(item)->trigger(); }, 2);
    }
}

// The test names end in the theme, as in Fusion/WindowContrastTest.ConsoleDialogs/Dark.
INSTANTIATE_TEST_SUITE_P(Fusion, WindowContrastTest,
                         ::testing::Values(Theme{"Light", false}, Theme{"Dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Real message boxes; each file dialog picks the shipped English message file.
class BoxesOnly : public QtDialogs {
public:
    // Installs itself for its own lifetime and puts the earlier dialogs back when destroyed, so
    // instances must end in the reverse order of their creation.
    BoxesOnly() : previous_(SetAppDialogs(this)) {}
    ~BoxesOnly() override { SetAppDialogs(previous_); }
    std::optional<std::string> OpenFile(const std::string&, const std::string&,
                                        const std::string&) override {
        return std::string(DRAVINA_DATA_DIR) + "/English.dvl";
    }

private:
    Dialogs* previous_;
};

// At the first start no window may be active yet (Wayland activates none before the user
// does): the first box still stands over the main window.
class FirstStartBoxTest : public MainFormRig {};

TEST_F(FirstStartBoxTest, StandsOverTheMainWindow) {
    // A start folder without message files: the first thing the window says is that.
    for (const char* file : {"English.dvl", "Italiano.dvl"})
        std::filesystem::remove(start / file);
    BoxesOnly boxes;
    struct Shown {
        QString text;
        QWidget* parent;
    };
    std::vector<Shown> shown;
    // Open() does not return while a box is up, but the box's own event loop still serves timers.
    // A repeating timer therefore deals with each box in turn, and it has to be started before
    // Open().
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Text and parent are read before reject(), after which the box may no longer exist.
            shown.push_back({box->text(), box->parentWidget()});
            box->reject();
        }
    });
    closer.start(5);
    Open();
    closer.stop();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].text, "Messages File Not Found");
    for (const Shown& box : shown)
        EXPECT_EQ(box.parent, form.get()) << box.text.toStdString();
}

} // namespace
