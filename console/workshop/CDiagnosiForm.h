#pragma once

#include "console/workshop/TroubleCodes.h"

#include <QDialog>

#include <array>
#include <string>
#include <utility>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace platform {
class RecordSink;
} // namespace platform

namespace console {

class ComPort;
class MessageList;

// The diagnostics dialog: reads the ECU's trouble-code flags and shows each of the 21 codes
// as "ERROR" or "OK" on four pages; clears the ECU's stored codes.
class TDiagnosiForm : public QDialog {
public:
    // Nothing is owned. The port is set before the dialog is shown.
    TDiagnosiForm(QWidget* owner, const MessageList& messages);

    void SetPort(ComPort* port) { port_ = port; }
    // The port's device, for the production record of a clear.
    void SetPortDevice(std::string device) { portDevice_ = std::move(device); }
    // Where the production record of a clear goes; none: it is kept by nobody.
    void SendRecordsTo(platform::RecordSink* records) { records_ = records; }
    const TroubleFlags& FlagBytes() const { return flags_; }

    void LeggiDiagnosiButtonClick();
    void CancellaDiagnosiButtonClick();

private:
    QWidget* AddPage(const char* sheetName, const char* gridName, int title, int rows,
                     QTableWidget*& grid);
    QTableWidget* GridOf(DiagnosiPage page) const;
    // A command that failed its 5 tries ends the dialog after the warning.
    void GiveUp();
    // The states of the last read in the grids, the pages' counts and the line above them.
    void ShowFlags();

    const MessageList& messages_;
    ComPort* port_ = nullptr;
    std::string portDevice_;
    platform::RecordSink* records_ = nullptr;
    TroubleFlags flags_{};
    // Whether flags_ came from the ECU, for the record of a clear.
    bool flagsRead_ = false;

    QWidget* buttonPanel_;
    QPushButton* leggiDiagnosiButton_;
    QPushButton* cancellaDiagnosiButton_;
    // The active codes of the last read, named; empty before the first.
    QLabel* activeCodesLabel_;
    QTabWidget* diagnosiPageControl_;
    std::array<QTableWidget*, 4> grids_{};
    std::array<int, 4> pageTitles_{};
};

} // namespace console
