/*
 * Shows an ECU's trouble codes on four tabbed grids and reads or clears them at the press of a
 * button. The constructor fills in codes and descriptions from TroubleCodeTable(); the state
 * column stays blank until a read stores its answer in flags_ and ShowFlags writes it out. A clear
 * is confirmed first, recorded when records_ is set, and followed by the same read, so that the
 * grids show what the ECU holds afterwards. port_ must be set before either button is pressed, and
 * an ECU that does not answer closes the window.
 */
#include "console/workshop/CDiagnosiForm.h"

#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "console/workshop/ClearRecord.h"
#include "console/workshop/DiagnosticExchange.h"
#include "console/workshop/TroubleCodeRecord.h"
#include "platform/production/OperationRecord.h"
#include "platform/production/RecordSink.h"
#include "platform/qt/QtText.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Contrast.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Mnemonic.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace console {

using namespace platform;

namespace {

constexpr int kButtonPanelHeight = 65;
constexpr int kRowHeight = 30;
// Together 761 of the window's 779 pixels.
constexpr std::array<int, 3> kColumnWidths = {64, 288, 409};
constexpr std::array<int, 3> kHeaders = {Msg::CodeHeader, Msg::StateHeader, Msg::DescriptionHeader};

QPushButton* BigButton(QWidget* parent, const char* name, const QColor& color) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    QFont font = SansFont(18);
    // The size in pixels replaces the one from SansFont, so the text does not follow the screen's
    // dots per inch in a window of fixed size.
    font.setPixelSize(24);
    button->setFont(font);
    SetReadableText(button, QPalette::ButtonText, color);
    return button;
}

// The item is made on first use and then belongs to the grid; later calls change only its text.
// With enabled as its sole flag, a cell can be neither selected nor edited.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    auto* item = grid->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

} // namespace

TDiagnosiForm::TDiagnosiForm(QWidget* owner, const MessageList& messages)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      messages_(messages) {
    setObjectName("DiagnosiForm");
    setWindowTitle(Q(messages_[Msg::Diagnostics]));
    setFixedSize(779, 411);

    buttonPanel_ = new QWidget(this);
    buttonPanel_->setObjectName("ButtonPanel");
    buttonPanel_->setFixedHeight(kButtonPanelHeight);
    leggiDiagnosiButton_ = BigButton(buttonPanel_, "LeggiDiagnosiButton", Qt::blue);
    leggiDiagnosiButton_->setText(WithoutMnemonic(Q(messages_[Msg::ReadErrors])));
    cancellaDiagnosiButton_ = BigButton(buttonPanel_, "CancellaDiagnosiButton", Qt::red);
    cancellaDiagnosiButton_->setText(WithoutMnemonic(Q(messages_[Msg::ClearErrors])));
    auto* buttons = new QHBoxLayout(buttonPanel_);
    buttons->addWidget(leggiDiagnosiButton_);
    buttons->addWidget(cancellaDiagnosiButton_);
    connect(leggiDiagnosiButton_, &QPushButton::clicked, this,
            [this] { LeggiDiagnosiButtonClick(); });
    connect(cancellaDiagnosiButton_, &QPushButton::clicked, this,
            [this] { CancellaDiagnosiButtonClick(); });

    activeCodesLabel_ = new QLabel(this);
    activeCodesLabel_->setObjectName("ActiveCodesLabel");
    // Keeps Qt from taking any of the text as markup.
    activeCodesLabel_->setTextFormat(Qt::PlainText);
    activeCodesLabel_->setWordWrap(true);
    activeCodesLabel_->setContentsMargins(6, 4, 6, 4);

    diagnosiPageControl_ = new QTabWidget(this);
    diagnosiPageControl_->setObjectName("DiagnosiPageControl");
    // The order must follow the values of DiagnosiPage, which index grids_, the counts and the
    // tabs alike. The row numbers include the header row: 10 leaves room for 9 codes, and a code's
    // row in the table must stay below it.
    AddPage("SensoriSheet", "SensoriStringGrid", Msg::Sensors, 10, grids_[0]);
    AddPage("AttuatoriSheet", "AttuatoriStringGrid", Msg::Actuators, 7, grids_[1]);
    AddPage("IniezioneSheet", "IniezioneStringGrid", Msg::Injection, 4, grids_[2]);
    AddPage("AccensioneSheet", "AccensioneStringGrid", Msg::Ignition, 4, grids_[3]);
    diagnosiPageControl_->setCurrentIndex(0);

    for (const auto& code : TroubleCodeTable()) {
        QTableWidget* grid = GridOf(code.page);
        SetCell(grid, code.row, 0, code.code);
        SetCell(grid, code.row, 2, Q(messages_[code.description]));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buttonPanel_);
    layout->addWidget(activeCodesLabel_);
    layout->addWidget(diagnosiPageControl_);
}

QWidget* TDiagnosiForm::AddPage(const char* sheetName, const char* gridName, int title, int rows,
                                QTableWidget*& grid) {
    // Made without a parent, as addTab takes the sheet over.
    auto* sheet = new QWidget;
    sheet->setObjectName(sheetName);
    grid = new QTableWidget(rows, 3, sheet);
    grid->setObjectName(gridName);
    // Row 0 is the grid's own header row, as the codes' rows count from 1.
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < 3; ++column) {
        grid->setColumnWidth(column, kColumnWidths[static_cast<std::size_t>(column)]);
        SetCell(grid, 0, column, Q(messages_[kHeaders[static_cast<std::size_t>(column)]]));
    }
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    // count() is the index the new tab is about to get, so the title must be stored before addTab.
    pageTitles_[static_cast<std::size_t>(diagnosiPageControl_->count())] = title;
    diagnosiPageControl_->addTab(sheet, WithoutMnemonic(Q(messages_[title])));
    return sheet;
}

QTableWidget* TDiagnosiForm::GridOf(DiagnosiPage page) const {
    return grids_[static_cast<std::size_t>(page)];
}

// reject() hides the dialog and sets its result but does not end the calling handler, which goes
// on after this returns.
void TDiagnosiForm::GiveUp() {
    AppDialogs().Message(messages_[Msg::EcuSilentWindowWillClose], messages_[Msg::EcuCommunication],
                         Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    reject();
}

void TDiagnosiForm::LeggiDiagnosiButtonClick() {
    std::optional<TroubleFlags> flags;
    {
        // The block ends `busy` before GiveUp shows its message.
        BusyCursor busy;
        flags = DiagnosticExchange::ReadFlags(*port_);
    }
    // Without an answer, flags_, flagsRead_ and the grids stay as they were.
    if (!flags) {
        GiveUp();
        return;
    }
    flags_ = *flags;
    flagsRead_ = true;
    ShowFlags();
}

// Each code's state is written, set or not, so an ERROR from an earlier read turns back to OK. Two
// codes set on the first page and one on the third give tabs ending in (2), (0), (1) and (0), and
// a total of 3 in the label.
void TDiagnosiForm::ShowFlags() {
    std::array<int, 4> counts{};
    std::string active;
    int total = 0;
    for (const auto& code : TroubleCodeTable()) {
        const bool set = FlagBitSet(flags_, code.flagBit);
        SetCell(GridOf(code.page), code.row, 1, set ? "ERROR" : "OK");
        if (!set)
            continue;
        ++counts[static_cast<std::size_t>(code.page)];
        ++total;
        active += (active.empty() ? "" : ", ") + std::string(code.code);
    }
    // A code on a page that is not shown must not go unseen: each tab counts its own.
    for (int page = 0; page < diagnosiPageControl_->count(); ++page) {
        const auto p = static_cast<std::size_t>(page);
        // Built from the stored title number rather than the tab's present text, or each read
        // would append one more count.
        diagnosiPageControl_->setTabText(page, WithoutMnemonic(Q(messages_[pageTitles_[p]])) +
                                                   QString(" (%1)").arg(counts[p]));
    }
    activeCodesLabel_->setText(Q(total == 0 ? Text(messages_, Msg::NoActiveCodes)
                                            : Text(messages_, Msg::ActiveCodes) + " (" +
                                                  std::to_string(total) + "): " + active));
}

void TDiagnosiForm::CancellaDiagnosiButtonClick() {
    // Clearing loses what the ECU kept of its faults: asked first, No unless chosen.
    if (AppDialogs().Message(Text(messages_, Msg::ClearCodesQuestion), messages_[Msg::Diagnostics],
                             Dialogs::Icon::Warning, Dialogs::Buttons::YesNo,
                             Dialogs::Answer::No) != Dialogs::Answer::Yes)
        return;
    // Begun only after a Yes, so a declined question leaves no record.
    ProductionRecord record =
        BeginRecord(Program::Dravina, Operation::TroubleCodesClear, portDevice_);
    // The codes the clear took away, as last read here.
    const std::optional<TroubleFlags> before = flagsRead_ ? std::optional(flags_) : std::nullopt;
    // The state after the clear is not known yet. `before` is a copy, because the read further
    // down overwrites flags_.
    record.troubleCodes = TroubleCodeRecord::Of(before, std::nullopt);
    // Left behind as started should the program not live to finish it.
    if (records_)
        records_->Send(record);
    bool cleared = false;
    {
        BusyCursor busy;
        // Which ECU is cleared, for its service sheet: only a record kept needs the read.
        if (records_)
            ClearRecord::StampNumbers(*port_, record);
        cleared = DiagnosticExchange::Clear(*port_);
    }
    record.Finish();
    if (!cleared) {
        record.Failed(Msg::EcuSilentWindowWillClose, messages_[Msg::EcuSilentWindowWillClose]);
        if (records_)
            records_->Send(record);
        GiveUp();
        return;
    }
    // What the ECU holds after the clear, by the read the read button makes; the record keeps
    // it beside what was cleared, for the ECU's service sheet.
    flagsRead_ = false;
    // flagsRead_ was reset just above so that a failed read shows: otherwise the flags from before
    // the clear would be recorded as those after it.
    LeggiDiagnosiButtonClick();
    // Reached even when that read failed and closed the window; the record is then completed
    // without the codes after the clear.
    record.troubleCodes =
        TroubleCodeRecord::Of(before, flagsRead_ ? std::optional(flags_) : std::nullopt);
    if (records_)
        records_->Send(record);
}

} // namespace console
