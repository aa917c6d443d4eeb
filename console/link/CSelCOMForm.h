#pragma once

#include <QDialog>

#include <string>

class MessageList;
class QButtonGroup;

// The port dialog: one of the four COM ports.
class TSelCOMForm : public QDialog {
public:
    // `messages` is lent and may be null; with it the caption becomes message 127 when shown.
    TSelCOMForm(QWidget* owner, const MessageList* messages);

    // "COM1" to "COM4" select their item; any other name selects the first.
    void SelectPort(const std::string& portName);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The port name of the selected item.
    std::string PortName() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const MessageList* messages_;
    QButtonGroup* group_;
};
