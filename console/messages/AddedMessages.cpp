/*
 * Keeps the English and Italian wording of the messages numbered from 196 up, and fills a message
 * list that came without them with the English ones. The table is the shared source:
 * AddMissingMessages copies from it into the list, Text looks here for a number the list lacks or
 * holds empty, and MessageLanguage compares a file's texts with both wordings. The filling belongs
 * after the whole file is read, because message n is entry n and a text that Add appends later
 * would land behind the padded numbers.
 */
#include "console/messages/AddedMessages.h"

#include "console/messages/MessageList.h"
#include "platform/serial/PortOpenError.h"

#include <string>

namespace console {

using namespace platform;

// Builds the table on the first call and hands out the same one afterwards; a local static is
// initialised once even when threads race for it. The numbers have gaps, 229 and 259 to 299, so a
// number less 196 is no index into the table: message 230 is row 33, not 34. A lookup therefore
// walks the rows and compares the number, as Text does.
const std::vector<MessageText>& AddedMessageTexts() {
    using namespace Msg;
    // A row is number, English, Italian. Both texts have the same type, so a swapped pair
    // compiles, and would then stand in with the wrong language and count for it in
    // MessageLanguage. The views own no characters: a literal lasts as long as the program, and a
    // text from a function has to last as long as the table. A space at the end belongs to the
    // text, since MessageFailure::TextIn puts nothing between message and detail. A new name in
    // MESSAGE_NUMBERS_ADDED needs a row here too, or Text has no English for it.
    static const std::vector<MessageText> texts = {
        {PortBusy, PortOpenCauseText(PortOpenCause::Busy),
         "Il dispositivo è già in uso, da un altro programma o da una console avviata."},
        {PortMissing, PortOpenCauseText(PortOpenCause::NotFound),
         "Il dispositivo non esiste; controllare che l'adattatore sia collegato."},
        {PortNoPermission, PortOpenCauseText(PortOpenCause::NoPermission),
         "Permesso negato; aggiungere l'utente al gruppo dialout, poi rientrare nella sessione."},
        {PortNotSerial, PortOpenCauseText(PortOpenCause::NotSerial),
         "Non è un dispositivo seriale."},
        {PortUnknownName, PortOpenCauseText(PortOpenCause::UnknownName),
         "Non è né un nome di porta (COM1 ...) né il percorso di un dispositivo."},
        {PortOtherError, PortOpenCauseText(PortOpenCause::Other),
         "Impossibile aprire il dispositivo: "},
        {ExitWithoutSaving, "Exit without saving the settings?",
         "Uscire senza salvare le impostazioni?"},
        {RecordingStopped, "The recording was stopped because this file cannot be written: ",
         "La registrazione è stata interrotta perché questo file non può essere scritto: "},
        {PortDialogDevices, "Serial devices on this computer",
         "Dispositivi seriali di questo computer"},
        {PortDialogRefresh, "Refresh", "Aggiorna"},
        {SettingsCaption, "Settings", "Impostazioni"},
        {SettingsKeptInMemory, "The console goes on with the settings in memory.",
         "La console continua con le impostazioni in memoria."},
        {CalibrationCode, "Calibration code", "Codice di calibrazione"},
        {ConsoleCode, "Console code", "Codice console"},
        {ThirdCode, "Third code", "Terzo codice"},
        {ConsoleDeviceFile, "Console device file", "File dispositivo console"},
        {NoDeviceFileForCode, "No console device file for this console code in",
         "Nessun file dispositivo console per questo codice console in"},
        {HourMeter, "Hour meter", "Contaore"},
        {CodesClearedReadAgain, "Trouble codes cleared and read again",
         "Codici di errore cancellati e riletti"},
        {ReadBackDiffers, "The end-of-line data read back differ from the data written:",
         "I dati di fine linea riletti sono diversi da quelli scritti:"},
        {KeptWithinLimits,
         "Kept within the field's limits:", "Mantenuto entro i limiti del campo:"},
        {FramesAccepted, "Frames accepted", "Frame accettati"},
        {StoppedOnRequest, "Stopped on request", "Fermato su richiesta"},
        {ThrottleHint,
         "The red number is the live throttle reading. F1 holds it as the minimum and the maximum "
         "follows; a click makes a number follow again; a double-click stores it in the ECU as "
         "the minimum or the maximum.",
         "Il numero rosso è la lettura attuale della farfalla. F1 la ferma come minimo e il "
         "massimo la segue; un clic fa seguire di nuovo un numero; un doppio clic lo memorizza "
         "nella centralina come minimo o come massimo."},
        {WrittenFields, "Written:", "Scritto:"},
        {WrittenAsRead, "Written as read: no field changed.",
         "Scritto come letto: nessun campo cambiato."},
        {ReadBackMatched, "The read-back matched.", "La rilettura corrisponde."},
        {NothingToChange, "nothing to change", "niente da cambiare"},
        {DateToday, "Today", "Oggi"},
        {DateHint,
         "The ECU's date is written back as it is; a key in the field or Today gives today's "
         "date.",
         "La data della centralina viene riscritta com'è; un tasto nel campo o Oggi danno la data "
         "di oggi."},
        {ActiveCodes, "Active codes", "Codici attivi"},
        {NoActiveCodes, "No active codes", "Nessun codice attivo"},
        {ClearCodesQuestion, "Clear the trouble codes stored in the ECU?",
         "Cancellare i codici di errore memorizzati nella centralina?"},
        {TrendPage, "Trend", "Trend"},
        {OpenRecordingMenu, "Recording...", "Registrazione..."},
        {RecordingViewer, "Recording viewer", "Visualizzatore registrazioni"},
        {TrendPause, "Pause", "Pausa"},
        {TrendResume, "Resume", "Riprendi"},
        {TrendSpan, "Span (s)", "Intervallo (s)"},
        {TrendQuantities, "Quantities", "Grandezze"},
        {TrendTimeAxis, "Time (s)", "Tempo (s)"},
        {ExportCsv, "Export CSV...", "Esporta CSV..."},
        {ExportPng, "Export PNG...", "Esporta PNG..."},
        {FramePeriodMs, "Frame period (ms)", "Periodo frame (ms)"},
        {FramePeriodUnknown,
         "The recording does not tell its frame period: the time axis counts frames.",
         "La registrazione non indica il periodo dei frame: l'asse del tempo conta i frame."},
        {RecordingFiles, "Recordings", "Registrazioni"},
        {RecordingLine, "line", "riga"},
        {RecordingEmpty, "the file is empty", "il file è vuoto"},
        {RecordingShortLine, "fewer values than the header names",
         "meno valori di quanti ne nomina l'intestazione"},
        {RecordingLongLine, "more values than the header names",
         "più valori di quanti ne nomina l'intestazione"},
        {RecordingNotANumber, "not a number:", "non è un numero:"},
        {RecordingCannotRead, "Cannot read the recording ",
         "Impossibile leggere la registrazione "},
        {CannotWriteFile, "Cannot write the file ", "Impossibile scrivere il file "},
        {ProductionRecordQueued,
         "The production record waits in the queue: the store did not take it",
         "Il record di produzione attende in coda: l'archivio non l'ha accettato"},
        {ProductionRecordsWaiting,
         "Production records waiting:", "Record di produzione in attesa:"},
        {ProductionRecordLost, "The production record could not be kept",
         "Impossibile conservare il record di produzione"},
        {ProductionRecordsSent,
         "Production records sent from the queue:", "Record di produzione inviati dalla coda:"},
        {PortHeldBy, PortHoldersText(), "È in uso da"},
        {FrameAxis, "Frame", "Frame"},
        {RecordingTooManyColumns, "more columns than the viewer takes (511)",
         "più colonne di quante il visualizzatore ne accetti (511)"},
        {RecordingTooBig, "too big for the viewer", "troppo grande per il visualizzatore"},
        {PortExclusiveLeft, PortOpenCauseText(PortOpenCause::ExclusiveLeft),
         "Il dispositivo è in modo esclusivo, ma nessun programma di questo utente lo tiene: lo "
         "tiene il programma di un altro utente, oppure un programma terminato bruscamente ha "
         "lasciato il modo impostato. Per liberarlo, scollegare e ricollegare l'adattatore (per "
         "uno pseudo-terminale, riavviare il programma all'altro capo), oppure aprirlo una volta "
         "come root."},
        {ServiceSheetMenu, "Service sheet...", "Scheda di servizio..."},
        {ServiceSheetTitle, "Service sheet", "Scheda di servizio"},
        {SheetEngineQuestion, "Engine number of the ECU (as the end-of-line data give it):",
         "Numero motore della centralina (come nei dati di fine linea):"},
        {SheetFiles, "PDF files", "File PDF"},
        {SheetPrinted, "Printed (UTC)", "Stampata (UTC)"},
        {SheetStore, "Production store", "Archivio di produzione"},
        {SheetOperations, "Operations", "Operazioni"},
        {SheetTime, "Time (UTC)", "Ora (UTC)"},
        {SheetOperation, "Operation", "Operazione"},
        {SheetStation, "Station", "Postazione"},
        {SheetOperator, "Operator", "Operatore"},
        {SheetResult, "Result", "Esito"},
        {OperationDownload, "Flash download", "Programmazione flash"},
        {OperationEolWrite, "End-of-line write", "Scrittura fine linea"},
        {OperationEolReset, "End-of-line reset", "Ripristino fine linea"},
        {OperationThrottleMin, "Throttle minimum write", "Scrittura minimo farfalla"},
        {OperationThrottleMax, "Throttle maximum write", "Scrittura massimo farfalla"},
        {OperationCodesClear, "Trouble-code clear", "Cancellazione codici di errore"},
        {OperationIdentify, "Identification", "Identificazione"},
        {ResultOk, "done", "eseguita"},
        {ResultFailed, "failed", "fallita"},
        {ResultInterrupted, "interrupted", "interrotta"},
        {ResultStarted, "started, not completed", "avviata, non completata"},
        {SheetTroubleCodes, "Trouble codes", "Codici di errore"},
        {SheetCodesRead, "Read before the clear", "Letti prima della cancellazione"},
        {SheetCodesAfterClear, "Read after the clear", "Letti dopo la cancellazione"},
        {SheetNone, "none", "nessuno"},
        {SheetEndOfLine, "End-of-line data", "Dati di fine linea"},
        {SheetField, "Field", "Campo"},
        {SheetBefore, "Before", "Prima"},
        {SheetAfter, "After", "Dopo"},
        {SheetNothingChanged, "no field changed", "nessun campo cambiato"},
        {SheetDownloads, "Downloads", "Programmazioni"},
        {SheetProgramFile, "Program file", "File programma"},
        {SheetKernel, "Kernel", "Kernel"},
        {SheetFlashState, "Flash", "Flash"},
        {SheetPage, "Page", "Pagina"},
        {SheetOf, "of", "di"},
        {SheetNoRecord, "No production record for the engine number",
         "Nessun record di produzione per il numero motore"},
        {SheetWritten, "Service sheet written:", "Scheda di servizio scritta:"},
        {SheetCannotWrite, "Cannot write the service sheet",
         "Impossibile scrivere la scheda di servizio"},
        {SheetQueued, "Production records still wait in the queue, and this sheet may lack them:",
         "Record di produzione ancora in coda, che questa scheda potrebbe non riportare:"},
    };
    // The table lives until the program ends, so a caller may hand on a view of a text without
    // copying it. Rewording a row also affects MessageLanguage, which compares whole texts: a file
    // with the former wording then counts for neither language on that row.
    return texts;
}

// Changes the list in place, and only from number 196 up. The size decides first: a list of 195
// messages is left untouched, one of 196 (0 to 195) is filled. A text the file does hold stays, in
// whatever language, so an Italian file without the newest messages keeps its own texts and gets
// English ones in the gaps. An original message held empty stays empty, as the table has no row
// for it.
void AddMissingMessages(MessageList& list) {
    // A file that lacks original messages too stays as it is: its gaps are reported as such.
    if (list.Count() < Msg::kFirstAdded)
        return;
    // The result does not depend on the order of the rows: a number already within the list adds
    // no padding, and its entry is still filled if empty. A shorter list ends up with 342 entries,
    // 0 to 341; a longer one keeps its length.
    for (const MessageText& added : AddedMessageTexts()) {
        // Pads with empty texts until the entry exists, so that each number keeps its place. A
        // list of 196 gets one entry for message 196. After 228 the list has 229 entries, so
        // message 230 adds two and 229 stays empty; after 258, message 300 adds 42, of which 259
        // to 299 stay empty. The test is <= because a list of n entries ends at message n - 1;
        // with < the At below would raise EMessageList.
        while (list.Count() <= added.number)
            list.Add(std::string());
        // True for an entry just padded and for one the file holds empty. The list gets a string
        // of its own, independent of the table's view.
        if (list.At(added.number).empty())
            list.Set(added.number, std::string(added.english));
    }
}

} // namespace console
