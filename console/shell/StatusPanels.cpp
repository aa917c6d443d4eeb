/*
 * Builds the four labels of the status bar and writes the run's progress into them. The index into
 * panels_ is fixed throughout: 0 checksum errors, 1 file, 2 time, 3 state. ApplyMessages puts the
 * titles in and fits the widths; the run's methods then overwrite the texts through Show, each
 * touching only the panels its event concerns. The labels are children of the bar, which deletes
 * them, so panels_ only points at them.
 */
#include "console/shell/StatusPanels.h"

#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "platform/qt/QtText.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/TextFit.h"

#include <QStatusBar>

#include <algorithm>
#include <limits>

namespace console {

using namespace platform;

namespace {

constexpr std::array<int, 4> kPanelWidths = {100, 420, 75, 150};

// "<errors> <panel 0's title>:", before the count of wrong frames.
std::string ChecksumStatus(const MessageList& texts) {
    return Text(texts, Msg::Errors) + " " + Text(texts, Msg::Checksum) + ":";
}

} // namespace

StatusPanels::StatusPanels(QStatusBar* bar) {
    // These texts stand only until ApplyMessages replaces them with titles in the chosen language.
    const std::array<const char*, 4> texts = {"Chks", "File", "Tempo", "Stato"};
    for (int i = 0; i < 4; ++i) {
        // The file panel elides a long recording path in its middle, keeping the file name.
        auto* panel = i == 1 ? new ElidedLabel(texts[i], bar) : new QLabel(texts[i], bar);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        // Paths and message texts are shown literally, even where they contain something that
        // looks like markup.
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(i == 3 ? QFrame::Raised : QFrame::Sunken);
        if (i == 1) {
            // Its designed width where the bar has room; less, elided, where it has not.
            static_cast<ElidedLabel*>(panel)->SetPreferredWidth(kPanelWidths[i]);
            // A maximum in place of a fixed width lets this panel give way in a narrow window
            // while panels 0 and 2 keep theirs.
            panel->setMaximumWidth(kPanelWidths[i]);
            bar->addWidget(panel);
        } else if (i < 3) {
            panel->setFixedWidth(kPanelWidths[i]);
            bar->addWidget(panel);
        } else {
            panel->setMinimumWidth(kPanelWidths[i]);
            // The stretch of 1 gives the state panel the room the others leave; 150 is only its
            // minimum.
            bar->addWidget(panel, 1);
        }
        panels_[i] = panel;
    }
}

void StatusPanels::ApplyMessages(const MessageList& messages) {
    const int titles[] = {Msg::Checksum, Msg::File, Msg::Time, Msg::Status};
    for (int i = 0; i < 4; ++i)
        Show(i, Text(messages, titles[i]));
    // The checksum and time panels widen, as little as needed, to their widest texts in this
    // language: the error count and the tick count whole, whatever their number of digits.
    const QString errors = Q(Text(messages, Msg::Errors) + " " + Text(messages, Msg::Checksum) +
                             ": " + std::to_string(std::numeric_limits<int>::max()));
    // Starts from the designed width each time, so a change to a shorter language narrows the
    // panel again. A text needing 90 leaves it at 100, one needing 130 makes it 130.
    panels_[0]->setFixedWidth(std::max(kPanelWidths[0], LabelWidthFor(panels_[0], errors)));
    // The largest tick is 4294967295, ten digits. The tick and the title with its colon are
    // measured apart because the panel shows one or the other, never both.
    const QString ticks = QString::number(std::numeric_limits<std::uint32_t>::max());
    panels_[2]->setFixedWidth(
        std::max({kPanelWidths[2], LabelWidthFor(panels_[2], ticks),
                  LabelWidthFor(panels_[2], Q(Text(messages, Msg::Time)) + ":")}));
}

void StatusPanels::Show(int panel, const std::string& text) {
    // The index is not checked here: it has to be 0 to 3.
    panels_[static_cast<std::size_t>(panel)]->setText(Q(text));
}

void StatusPanels::Streaming(const MessageList& texts) {
    // Both texts are fetched before either panel changes, so a lookup that throws leaves the
    // panels as they were.
    const std::string panel0 = ChecksumStatus(texts) + " 0";
    const std::string panel3 = Text(texts, Msg::ConsoleRunning);
    Show(0, panel0);
    Show(3, panel3);
}

void StatusPanels::BadChecksums(const MessageList& texts, int count) {
    Show(0, ChecksumStatus(texts) + std::to_string(count));
}

void StatusPanels::RecordingTick(const MessageList& texts, std::uint32_t tick,
                                 const std::string& path) {
    const std::string panel1 = Text(texts, Msg::Time) + ":" + path;
    const std::string panel3 = Text(texts, Msg::Recording);
    Show(2, std::to_string(tick));
    Show(1, panel1);
    Show(3, panel3);
}

// The run goes on after its recording, so the state returns to running and the error count in
// panel 0 is left alone.
void StatusPanels::RecordingStopped(const MessageList& texts) {
    const std::string panel2 = Text(texts, Msg::Time) + ":";
    const std::string panel1 = Text(texts, Msg::File) + ":";
    const std::string panel3 = Text(texts, Msg::ConsoleRunning);
    Show(2, panel2);
    Show(1, panel1);
    Show(3, panel3);
}

// Sets all four panels, so no count, path or tick of the ended run stays on view.
void StatusPanels::Stopped(const MessageList& texts) {
    auto text = [&](int n) { return TextIfAny(texts, n); };
    Show(0, text(Msg::Errors) + " " + text(Msg::Checksum) + ":");
    Show(1, text(Msg::File) + ":");
    Show(2, text(Msg::Time) + ":");
    Show(3, text(Msg::ConsoleStopped));
}

} // namespace console
