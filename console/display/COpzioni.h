#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QScrollArea;

namespace console {

class MessageList;
class PacchettoCons;
class PannelloVisore;
class TMyCheckBox;

// The options dialog: one check box per quantity of the console packet, ticked while the
// viewer shows that quantity. A tick changes the packet's shown flag at once; the viewer is
// laid out again when the dialog closes, however it is closed.
class TOpzioniForm : public QDialog {
public:
    // Nothing is owned; `messages` and `viewer` may be null. The boxes exist once the
    // constructor returns.
    TOpzioniForm(QWidget* owner, const MessageList* messages, PannelloVisore* viewer,
                 PacchettoCons* console);
    ~TOpzioniForm() override;

    // Run after "Esci" has closed the dialog (the main window writes its settings).
    void SetSaveAction(std::function<void()> action) { saveAction_ = std::move(action); }

    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void FormDestroy();
    void BoxClick(TMyCheckBox* box);
    void AbilitaTutteClick();
    void DisabilitaTutteClick();
    void Esci1Click();

    int TextWidth() const { return textWidth_; }
    const std::vector<TMyCheckBox*>& Boxes() const { return boxes_; }

    // Every way of closing ends here, the close button and Escape included.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();
    void SetAllShown(bool shown);

    PacchettoCons* console_;
    PannelloVisore* viewer_;
    const MessageList* messages_;
    int count_;
    std::vector<TMyCheckBox*> boxes_;
    std::function<void()> saveAction_;
    int textWidth_ = 0;
    bool created_ = false;

    QMenuBar* mainMenu1_;
    QMenu* itemOpzioni_;
    QAction* abilitaTutte_;
    QAction* disabilitaTutte_;
    QAction* esci1_;
    QScrollArea* scroll_;
    QWidget* page_;
};

} // namespace console
