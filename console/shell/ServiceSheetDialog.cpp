/*
 * Leads the user from an engine number to a written PDF through a chain of modal questions, each
 * of which can end the run. The records are looked up before the file name is asked, so nobody
 * picks a file for an engine without records.
 */
#include "console/shell/ServiceSheetDialog.h"

#include "console/messages/MessageList.h"
#include "console/messages/MessageNumbers.h"
#include "console/messages/Text.h"
#include "console/report/ServiceSheet.h"
#include "platform/production/ProductionSettings.h"
#include "platform/qt/QtText.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <exception>
#include <utility>
#include <vector>

namespace console {

using namespace platform;

void ServiceSheetDialog::Run(const ProductionSettings& settings, const MessageList& messages,
                             const std::string& startFolder) {
    const std::string title = Text(messages, Msg::ServiceSheetTitle);
    const auto box = [&](const std::string& text, Dialogs::Icon icon) {
        AppDialogs().Message(text, title, icon, Dialogs::Buttons::Ok);
    };
    const auto asked = AppDialogs().AskText(title, Text(messages, Msg::SheetEngineQuestion), "");
    // A cancelled question and an answer of blanks both become an empty engine number, which ends
    // the run without a box.
    const std::string engine = asked ? Q(*asked).trimmed().toStdString() : std::string();
    if (engine.empty())
        return;
    std::vector<ProductionRecord> records;
    try {
        // The cursor object lives inside the try block, so it is gone before a box opens.
        BusyCursor busy;
        records = ServiceSheet::Records(settings.store, engine, {});
    } catch (const std::exception& error) {
        box(error.what(), Dialogs::Icon::Error);
        return;
    }
    if (records.empty()) {
        box(Text(messages, Msg::SheetNoRecord) + " " + engine + " (" + settings.store.Shown() + ")",
            Dialogs::Icon::Error);
        return;
    }
    auto path = AppDialogs().SaveFile(title, Text(messages, Msg::SheetFiles) + " (*.pdf)",
                                      startFolder + "/" + ServiceSheet::FileName(engine));
    if (!path)
        return;
    // "sheet" becomes "sheet.pdf", while "SHEET.PDF" stays as typed.
    if (!Q(*path).endsWith(".pdf", Qt::CaseInsensitive))
        *path += ".pdf";
    try {
        BusyCursor busy;
        ServiceSheet::PrintedNow(std::move(records), messages, engine, settings).Write(*path);
    } catch (const EServiceSheet& error) {
        box(error.what(), Dialogs::Icon::Error);
        return;
    }
    box(Text(messages, Msg::SheetWritten) + " " + *path, Dialogs::Icon::Information);
}

} // namespace console
