/*
 * Dialog with one check box per console quantity, through which the user shows or hides each of
 * them. The constructor builds the menu and the scrolled page, then FormCreate makes the boxes and
 * LayOut places them in columns that fit the window height. Clicks and the two menu commands write
 * straight to the console, and LayOut reads the state back from it, so there is no separate apply
 * step. Closing passes through done(), which restores the viewer's layout.
 */
#include "console/display/COpzioni.h"

#include "console/display/MyCheckBox.h"
#include "console/display/PannelloVisore.h"
#include "console/live/PacchettoCons.h"
#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Mnemonic.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace console {

using namespace platform;

namespace {

constexpr int kGap = 5;
constexpr int kBoxHeight = 20;
constexpr int kRowPitch = kGap + kBoxHeight;
constexpr int kColumnGap = 40;
constexpr int kBottomReserve = 30;

// Message texts are shown as they read; a '&' in them is not a keyboard shortcut.
QString MenuText(const std::string& text) {
    return WithoutMnemonic(QString::fromStdString(text));
}

// The point size a character count is multiplied by; a font given in pixels is converted at
// the widget's resolution, rounding half up.
int PointSizeOf(const QWidget* widget) {
    const QFont font = widget->font();
    if (font.pointSize() > 0)
        return font.pointSize();
    const int dpi = widget->logicalDpiY();
    // Adding dpi / 2 before the division does the rounding: the dialog's 14 pixels at 96 dpi give
    // (1008 + 48) / 96 = 11.
    return (font.pixelSize() * 72 + dpi / 2) / dpi;
}

} // namespace

TOpzioniForm::TOpzioniForm(QWidget* owner, const MessageList* messages, PannelloVisore* viewer,
                           PacchettoCons* console)
    : QDialog(owner), console_(console), viewer_(viewer), messages_(messages),
      count_(console ? console->QuantityCount() : 0) {
    setObjectName("OpzioniForm");
    setWindowTitle("Opzioni: Seleziona le grandezze da visualizzare");
    QFont font = SansFont(10);
    font.setPixelSize(14);
    setFont(font);
    setGeometry(227, 241, 602, 367);

    mainMenu1_ = new QMenuBar(this);
    mainMenu1_->setObjectName("MainMenu1");
    itemOpzioni_ = mainMenu1_->addMenu("Opzioni");
    itemOpzioni_->setObjectName("ItemOpzioni");
    abilitaTutte_ = itemOpzioni_->addAction("Abilita Tutte");
    abilitaTutte_->setObjectName("AbilitaTutte");
    disabilitaTutte_ = itemOpzioni_->addAction("Disabilita Tutte");
    disabilitaTutte_->setObjectName("DisabilitaTutte");
    itemOpzioni_->addSeparator();
    esci1_ = itemOpzioni_->addAction("Esci");
    esci1_->setObjectName("Esci1");
    connect(abilitaTutte_, &QAction::triggered, this, [this] { AbilitaTutteClick(); });
    connect(disabilitaTutte_, &QAction::triggered, this, [this] { DisabilitaTutteClick(); });
    connect(esci1_, &QAction::triggered, this, [this] { Esci1Click(); });

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->verticalScrollBar()->setTracking(true);
    page_ = new QWidget;
    // The scroll area takes ownership of the page here, which is why the page is created without a
    // parent.
    scroll_->setWidget(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The user may make the window as small as they like; the boxes follow its height.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setMenuBar(mainMenu1_);
    layout->addWidget(scroll_);

    FormCreate();
}

TOpzioniForm::~TOpzioniForm() {
    FormDestroy();
}

void TOpzioniForm::FormCreate() {
    if (created_)
        return;
    textWidth_ = 0;
    for (int k = 0; k < count_; ++k) {
        auto* box = new TMyCheckBox(page_, k);
        box->hide();
        // The text stands left of the box.
        box->setLayoutDirection(Qt::RightToLeft);
        // The position suffix also widens the measured text: "Temp" at position 7 counts as
        // "Temp_7", 6 characters. LayOut then replaces it with the bare name.
        const QString initial =
            QString::fromStdString(console_->QuantityAt(k)->Name() + "_" + std::to_string(k));
        box->SetPlainText(initial);
        connect(box, &QCheckBox::clicked, this, [this, box] { BoxClick(box); });
        textWidth_ = std::max(textWidth_, static_cast<int>(initial.size()));
        boxes_.push_back(box);
    }
    created_ = true;
    LayOut();
}

void TOpzioniForm::LayOut() {
    const int H = height();
    int column = 0;
    int row = 0;
    int right = 0;
    int bottom = 0;
    for (TMyCheckBox* box : boxes_) {
        // Starts a new column once a row's top lies beyond the height less the reserve. At height
        // 367 the limit is 337, so row 13 (top 325) still fits, row 14 (350) does not, and a
        // column holds 14 boxes.
        if (kRowPitch * row > H - kBottomReserve) {
            ++column;
            row = 0;
        }
        // The width is an estimate, not a font measurement: 11 points times 6 characters gives 66
        // pixels, which puts the second column at x = 106.
        const int width = PointSizeOf(box) * textWidth_;
        box->setGeometry(column * (width + kColumnGap), kRowPitch * row, width, kBoxHeight);
        box->SetPlainText(QString::fromStdString(console_->QuantityAt(box->Position())->Name()));
        // Setting the check in code does not emit clicked, so refreshing the boxes on a resize
        // never writes back to the console.
        box->setChecked(console_->IsShown(box->Position()) == 1);
        // QRect's right() and bottom() are the last pixel inside, hence the + 1 to get an extent.
        right = std::max(right, box->geometry().right() + 1);
        bottom = std::max(bottom, box->geometry().bottom() + 1);
        ++row;
    }
    // The scroll area keeps the page at its own size, so this size decides how far the user can
    // scroll.
    page_->resize(right, bottom);
}

void TOpzioniForm::FormResize() {
    // Without boxes a layout would shrink the page to nothing, so resizes are ignored before
    // FormCreate and after FormDestroy.
    if (!created_)
        return;
    LayOut();
}

void TOpzioniForm::FormShow() {
    // Without a message list the Italian texts set by the constructor stay.
    if (messages_) {
        setWindowTitle(QString::fromStdString(messages_->At(Msg::OptionsSelectQuantities)));
        itemOpzioni_->setTitle(MenuText(messages_->At(Msg::Options)));
        abilitaTutte_->setText(MenuText(messages_->At(Msg::ShowAll)));
        disabilitaTutte_->setText(MenuText(messages_->At(Msg::HideAll)));
        esci1_->setText(MenuText(messages_->At(Msg::OptionsExit)));
    }
    for (TMyCheckBox* box : boxes_)
        box->show();
}

void TOpzioniForm::BoxClick(TMyCheckBox* box) {
    if (box->isChecked())
        console_->Show(box->Position());
    else
        console_->Hide(box->Position());
}

void TOpzioniForm::AbilitaTutteClick() {
    SetAllShown(true);
}

void TOpzioniForm::DisabilitaTutteClick() {
    SetAllShown(false);
}

void TOpzioniForm::SetAllShown(bool shown) {
    for (TMyCheckBox* box : boxes_) {
        box->setChecked(shown);
        // The console is told explicitly because setChecked does not trigger BoxClick.
        if (shown)
            console_->Show(box->Position());
        else
            console_->Hide(box->Position());
    }
}

void TOpzioniForm::Esci1Click() {
    // Closing a visible dialog goes through done(), so the viewer is back in its normal layout
    // before the save action runs.
    close();
    if (saveAction_)
        saveAction_();
}

void TOpzioniForm::FormClose() {
    if (viewer_)
        viewer_->NormalLayout();
}

void TOpzioniForm::FormDestroy() {
    // The boxes are children of the page; deleting them here detaches them from it, so Qt does not
    // delete them again with the page.
    for (TMyCheckBox* box : boxes_)
        delete box;
    boxes_.clear();
    created_ = false;
}

// QDialog brings the Escape key, the window's close button and close() on a visible dialog here,
// so FormClose needs no other hook.
void TOpzioniForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TOpzioniForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window; the
    // texts are renewed only when the program shows the dialog.
    if (!event->spontaneous())
        FormShow();
}

void TOpzioniForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FormResize();
}

} // namespace console
