/*
 * Holds the table of added message texts in both languages and fills the gaps of a loaded message
 * list from its English column, leaving texts the list already has untouched.
 */
#include "console/live/AddedMessages.h"

#include "console/live/MessageList.h"

#include <string>

const std::vector<MessageText>& AddedMessageTexts() {
    using namespace AddedMessage;
    // Built once, at the first call, and kept until the program ends, so the returned reference
    // stays good. The views point at string literals, which live as long. A text ending in ": " is
    // the front half of a line: the caller appends the device's or system's words directly, so the
    // trailing space must stay.
    static const std::vector<MessageText> texts = {
        {PortBusy, "The device is already in use, by another program or by a console run.",
         "Il dispositivo è già in uso, da un altro programma o da una console avviata."},
        {PortMissing, "There is no such device; check that the adapter is plugged in.",
         "Il dispositivo non esiste; controllare che l'adattatore sia collegato."},
        {PortNoPermission,
         "Permission denied; add your user to the dialout group, then log in again.",
         "Permesso negato; aggiungere l'utente al gruppo dialout, poi rientrare nella sessione."},
        {PortNotSerial, "This is not a serial device.", "Non è un dispositivo seriale."},
        {PortUnknownName, "This is neither a port name (COM1 ...) nor a device path.",
         "Non è né un nome di porta (COM1 ...) né il percorso di un dispositivo."},
        {PortOtherError, "The device cannot be opened: ", "Impossibile aprire il dispositivo: "},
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
    };
    return texts;
}

void AddMissingMessages(MessageList& list) {
    // A file that lacks described messages too stays as it is: its gaps are reported as such.
    if (list.Count() < AddedMessage::kDescribed)
        return;
    for (const MessageText& added : AddedMessageTexts()) {
        // Numbers are indexes from 0, so a list of 196 entries ends at 195: message 196 needs one
        // Add, and so does each number after it. Without this padding, At and Set would be asked
        // for an entry beyond the end.
        while (list.Count() <= added.number)
            list.Add(std::string());
        // A text from the file wins, whatever its language. Filled entries are no longer empty, so
        // a second pass changes nothing.
        if (list.At(added.number).empty())
            list.Set(added.number, std::string(added.english));
    }
}
