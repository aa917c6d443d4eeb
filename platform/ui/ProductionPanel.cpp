#include "platform/ui/ProductionPanel.h"

#include "platform/production/RecordSink.h"
#include "platform/qt/QtText.h"
#include "platform/ui/Dialogs.h"

#include <QStatusBar>

#include <utility>

namespace platform {

namespace {

constexpr int kPassingMs = 10000;

} // namespace

ProductionPanel::ProductionPanel(QStatusBar* bar, Texts texts)
    : QLabel(bar), bar_(bar), texts_(std::move(texts)) {
    setObjectName("ProductionRecords");
    setTextFormat(Qt::PlainText);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setVisible(false);
    bar->addPermanentWidget(this);
}

void ProductionPanel::Follow(RecordSink* sink) {
    if (sink)
        sink->Listen(this, [this](const ProductionRecord& record, const RecordOutcome& outcome) {
            Show(record, outcome);
        });
}

void ProductionPanel::Show(const ProductionRecord& record, const RecordOutcome& outcome) {
    const StatusNotice notice = ProductionStatus(record, outcome, texts_());
    setText(Q(notice.text));
    setToolTip(Q(notice.tip));
    setVisible(notice.panel);
    if (!notice.passing.empty())
        bar_->showMessage(Q(notice.passing), kPassingMs);
    // An operation done whose record nothing kept must not pass as a success in a tooltip; a
    // lost start is told by its end.
    if (outcome.kept == RecordOutcome::Kept::Lost && !record.Started())
        AppDialogs().Message(notice.tip, texts_().lost, Dialogs::Icon::Error, Dialogs::Buttons::Ok);
}

} // namespace platform
