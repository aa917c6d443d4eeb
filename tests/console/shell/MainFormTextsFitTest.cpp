/*
 * Checks, once per language, that the main form's status panels and value boxes have room for the
 * widest texts they can be given. A test first writes a settings file naming the language's
 * message file and only then opens the form, so the widths it measures belong to a form set up in
 * that language. The expected texts are put together from the matching message list or from the
 * console packet's own widest values.
 */
#include "console/live/PacchettoCons.h"
#include "console/live/ValueText.h"
#include "console/live/Variabile.h"
#include "platform/qt/QtText.h"
#include "platform/ui/ElidedLabel.h"
#include "tests/console/shell/MainFormRig.h"
#include "tests/support/TextRoom.h"

#include <QStatusBar>

#include <cstdint>
#include <limits>

using namespace console;
using namespace platform;

namespace {

// The console's texts in each language, measured with the font of the place they stand in.
class MainFormTextsFitTest : public MainFormRig, public ::testing::WithParamInterface<const char*> {
protected:
    // A parameter other than English.dvl yields the Italian list, so a third language in the suite
    // needs its own case here.
    const MessageList& Texts() const {
        return std::string(GetParam()) == "English.dvl" ? english : italiano;
    }
    QLabel* StatusPanel(int n) const {
        return form->findChild<QLabel*>(QString("StatusPanel%1").arg(n));
    }
};

TEST_P(MainFormTextsFitTest, StatusPanelsShowTheirWidestTextsWhole) {
    WriteSettingsFile(device, start / GetParam());
    Open();
    const MessageList& texts = Texts();
    // The checksum error count, as many digits as it can have.
    const QString errors =
        Q(texts[37] + " " + texts[27] + ": ") + QString::number(std::numeric_limits<int>::max());
    EXPECT_TRUE(FitsIn(StatusPanel(0), errors)) << errors.toStdString();
    EXPECT_GE(StatusPanel(0)->width(), 100);
    // The data logger's tick count in the time panel.
    EXPECT_TRUE(FitsIn(StatusPanel(2), QString::number(std::numeric_limits<std::uint32_t>::max())));
    EXPECT_TRUE(FitsIn(StatusPanel(2), Q(texts[29] + ":")));

    // At the designed window width the wider panels still stand side by side: the file
    // panel, which elides, gives way.
    form->showNormal();
    form->resize(772, 587);
    // The resize only queues layout work; without this pass the geometries below could still be
    // those of the former size.
    QCoreApplication::processEvents();
    for (int n = 0; n < 3; ++n)
        EXPECT_LT(StatusPanel(n)->geometry().right(), StatusPanel(n + 1)->geometry().left()) << n;
    EXPECT_LE(StatusPanel(3)->geometry().right(), form->statusBar()->width());
    EXPECT_LE(StatusPanel(1)->width(), 420);
}

TEST_P(MainFormTextsFitTest, ARecordingsPathIsShownWholeOrElidedInItsMiddle) {
    WriteSettingsFile(device, start / GetParam());
    Open();
    auto* panel = dynamic_cast<ElidedLabel*>(StatusPanel(1));
    ASSERT_NE(panel, nullptr);
    const std::string prefix = Texts()[29] + ":";
    const std::string name = "_Data24122026153045.tut";

    const std::string shortPath = prefix + "/tmp/DatiCons/" + name;
    panel->setText(Q(shortPath));
    EXPECT_EQ(panel->ShownText(), Q(shortPath));
    EXPECT_TRUE(FitsIn(panel, panel->ShownText()));

    const std::string longPath =
        prefix +
        "/home/technician/.local/share/dravina/workshops/north/bench-2/very/deep/folder/"
        "of/recordings/DatiCons/" +
        name;
    // The label keeps the full path in text() and shortens only what it shows: the message prefix
    // and the file name must survive around the ellipsis, U+2026.
    panel->setText(Q(longPath));
    EXPECT_EQ(panel->text(), Q(longPath));
    const QString shown = panel->ShownText();
    EXPECT_TRUE(FitsIn(panel, shown)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(Q(prefix))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(Q("/" + name))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
}

TEST_P(MainFormTextsFitTest, ValueBoxesShowTheirWidestValuesFromTheStart) {
    WriteSettingsFile(device, start / GetParam());
    Open();
    const PacchettoCons* packet = form->Session().ConsolePacket();
    PannelloVisore* viewer = Probe(*form).Viewer();
    ASSERT_NE(viewer, nullptr);
    const std::vector<std::string> widest = WidestShownValueTexts(*packet);
    // The loop below takes texts by box number, so the counts must agree before it starts.
    ASSERT_EQ(static_cast<int>(widest.size()), viewer->ShownCount());
    form->Values(widest);
    for (int n = 0; n < viewer->ShownCount(); ++n) {
        QLineEdit* box = viewer->ValueBox(n);
        EXPECT_TRUE(FitsIn(box, Q(widest[n]))) << widest[n];
        EXPECT_EQ(box->text(), Q(widest[n]));
        // QLineEdit::setText leaves the cursor at the end, which would scroll a long value to its
        // tail; position 0 keeps its first characters in view.
        EXPECT_EQ(box->cursorPosition(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MainFormTextsFitTest, ::testing::Values("English.dvl", "Italiano.dvl"),
    [](const auto& info) {
        // Cut at the dot, "English.dvl" becomes "English", since a GoogleTest parameter name may
        // not contain a dot.
        return std::string(info.param).substr(0, std::string(info.param).find('.'));
    });

} // namespace
