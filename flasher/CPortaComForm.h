#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;

// The port dialog: four COM ports, the first one chosen whatever the current port.
class TPortaComForm : public QDialog {
public:
    explicit TPortaComForm(QWidget* parent = nullptr);

    int ItemIndex() const;
    QString ItemText() const;

private:
    QButtonGroup* group_;
};
