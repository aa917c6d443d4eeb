#pragma once

#include "platform/production/ProductionNotice.h"
#include "platform/production/RecordOutcome.h"

#include <QLabel>

#include <functional>

class QStatusBar;

namespace platform {

class RecordSink;
struct ProductionRecord;

// A window's panel of production records, at the end of its status bar: shown only while
// records wait for their store (how many, the reason in its tooltip) or one was lost; a
// passing message in the bar when waiting ones went.
class ProductionPanel : public QLabel {
public:
    // The program's words, asked for at each outcome: they follow a change of language.
    using Texts = std::function<NoticeTexts()>;

    ProductionPanel(QStatusBar* bar, Texts texts);

    // Shows what becomes of the records sent to `sink` from now on; none: nothing is shown.
    void Follow(RecordSink* sink);
    void Show(const ProductionRecord& record, const RecordOutcome& outcome);

private:
    QStatusBar* bar_;
    Texts texts_;
};

} // namespace platform
