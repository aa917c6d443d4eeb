#include "tools/messages/MessageCatalog.h"

#include "console/messages/MessageNumbers.h"

#include <algorithm>
#include <map>

namespace console {

namespace {

// Texts that are followed by more text in the program end with the blank or colon it needs.
const std::vector<MessageText>& OriginalTexts() {
    // Each entry holds a number, the English text and the Italian text. The groups follow the
    // program's windows, not the numbers, because FillMessageFile sorts by number later. Equal
    // English texts keep separate entries since their translations can differ: Exit is "Esci" for
    // ExitMenu but "Uscita" for ExitCaption. Some texts are tails of a longer message and begin
    // with a blank or full stop, such as " is not a calibration variable."; that first character
    // has to be kept in both languages or the joined sentence runs together.
    static const std::vector<MessageText> texts = {
        // Main window: menus, status bar, buttons.
        {Msg::OpenMenu, "Open", "Apri"},
        {Msg::ConsolePageFirst, "Console", "Console"},
        {Msg::DataLogger, "Data Logger", "Data Logger"},
        {Msg::ComMenu, "COM", "COM"},
        {Msg::SaveAs, "Save As...", "Salva con nome..."},
        {Msg::Save, "Save", "Salva"},
        {Msg::DeviceMenu, "Device...", "Dispositivo..."},
        {Msg::OptionsMenu, "Options...", "Opzioni..."},
        {Msg::ExitMenu, "Exit", "Esci"},
        {Msg::Start, "Start", "Avvia"},
        {Msg::Stop, "Stop", "Ferma"},
        {Msg::Zoom, "Zoom", "Zoom"},
        {Msg::RestoreWindow, "Restore Window", "Ripristina finestra"},
        {Msg::LanguageMenu, "Language...", "Lingua..."},
        {Msg::Codes, "Codes", "Codici"},
        {Msg::StartRecordingMenu, "Start Recording", "Avvia registrazione"},
        {Msg::StopRecordingMenu, "Stop Recording", "Ferma registrazione"},
        {Msg::PortMenu, "Port...", "Porta..."},
        {Msg::Checksum, "Checksum", "Checksum"},
        {Msg::File, "File", "File"},
        {Msg::Time, "Time", "Tempo"},
        {Msg::Status, "Status", "Stato"},
        {Msg::LiveData, "Live Data", "Dati in tempo reale"},
        {Msg::EcuIdentification, "ECU Identification", "Identificazione centralina"},
        // Console run and ECU link.
        {Msg::ConsoleRunning, "Console running", "Console in funzione"},
        {Msg::Recording, "Recording", "Registrazione in corso"},
        {Msg::ConsoleStopped, "Console stopped", "Console ferma"},
        {Msg::Errors, "Errors", "Errori"},
        {Msg::CannotOpenSerialPort,
         "Cannot open the serial port. Check the port setting and that no other program is "
         "using it.",
         "Impossibile aprire la porta seriale. Controllare la porta scelta e che nessun altro "
         "programma la stia usando."},
        {Msg::CannotSendToEcu, "Cannot send data to the ECU on the serial port.",
         "Impossibile inviare dati alla centralina sulla porta seriale."},
        {Msg::EcuAnswersWrongly,
         "The ECU does not answer correctly. Check the cable and that the ignition is on.",
         "La centralina non risponde correttamente. Controllare il cavo e che il quadro sia "
         "acceso."},
        {Msg::LinkInterrupted, "Communication error with the ECU: the link was interrupted.",
         "Errore di comunicazione con la centralina: collegamento interrotto."},
        {Msg::EcuNotIdentified,
         "The ECU could not be identified or does not match the console device file. ",
         "Centralina non identificata o non corrispondente al file del dispositivo console. "},
        {Msg::EcuRefusedLiveData, "The ECU refused to start sending live data.",
         "La centralina ha rifiutato di inviare i dati in tempo reale."},
        {Msg::ConsolePage, "Console", "Console"},
        {Msg::StartRecordingHint, "Start recording", "Avvia registrazione"},
        {Msg::StopRecordingHint, "Stop recording", "Ferma registrazione"},
        {Msg::StartConsoleHint, "Start console", "Avvia console"},
        {Msg::StopConsoleHint, "Stop console", "Ferma console"},
        {Msg::CannotUseDescriptor, "Cannot use the calibration descriptor file",
         "Impossibile usare il file descrittore di calibrazione"},
        {Msg::CalibrationDescriptor, "Calibration Descriptor", "Descrittore di calibrazione"},
        {Msg::ExitQuestion, "Do you want to exit the program?", "Uscire dal programma?"},
        {Msg::ExitCaption, "Exit", "Uscita"},
        {Msg::SaveMapQuestion, "Save the calibration map ", "Salvare la mappa di calibrazione "},
        // Calibration map commands.
        {Msg::NotAMapFile, "The file is not a valid calibration map file.",
         "Il file non è un file mappa di calibrazione valido."},
        {Msg::OpenMap, "Open Map", "Apri mappa"},
        {Msg::MapFileCode, "Map file code", "Codice del file mappa"},
        {Msg::EcuCalibrationCode, "ECU calibration code",
         "codice di calibrazione della centralina"},
        {Msg::MapNotForThisEcu, ". The map does not belong to this ECU.",
         ". La mappa non appartiene a questa centralina."},
        {Msg::CannotUseDeviceFile,
         "Cannot use the console device file: ", "Impossibile usare il file dispositivo console: "},
        {Msg::ConsoleDevice, "Console Device", "Dispositivo console"},
        {Msg::MapCheck, "Map Check", "Verifica mappa"},
        {Msg::CannotReadCalibration, "Cannot read the calibration from the ECU.",
         "Impossibile leggere la calibrazione dalla centralina."},
        {Msg::MapDiffersFromEcu, "The map file differs from the calibration in the ECU.",
         "Il file mappa è diverso dalla calibrazione nella centralina."},
        {Msg::MapMatchesEcu, "The map file matches the calibration in the ECU.",
         "Il file mappa corrisponde alla calibrazione nella centralina."},
        {Msg::CannotSaveCalibratedMap, "Cannot save the map file.",
         "Impossibile salvare il file mappa."},
        {Msg::SaveMap, "Save Map", "Salva mappa"},
        {Msg::CannotSaveMap, "Cannot save the map file.", "Impossibile salvare il file mappa."},
        {Msg::MapSaved, "Map file saved.", "File mappa salvato."},
        {Msg::SelectConsoleDevice, "Select Console Device", "Seleziona dispositivo console"},
        {Msg::OpenMapFile, "Open Map File", "Apri file mappa"},
        {Msg::SaveMapFile, "Save Map File", "Salva file mappa"},
        {Msg::SaveMapFileAs, "Save Map File As", "Salva file mappa con nome"},
        // Throttle calibration and the workshop dialogs' link errors.
        {Msg::CannotWriteCalibration, "Cannot write the calibration to the ECU.",
         "Impossibile scrivere la calibrazione nella centralina."},
        {Msg::ThrottleCalibration, "Throttle Calibration", "Calibrazione farfalla"},
        {Msg::SaveCalibrationToMap, "Save the calibration to a map file?",
         "Salvare la calibrazione in un file mappa?"},
        {Msg::ThrottleCalibrationBox, "Throttle Calibration", "Calibrazione farfalla"},
        {Msg::SerialPort, "Serial Port", "Porta seriale"},
        {Msg::EcuCommunication, "ECU Communication", "Comunicazione centralina"},
        {Msg::EcuSilentWindowWillClose, "The ECU does not answer. The window will close.",
         "La centralina non risponde. La finestra verrà chiusa."},
        {Msg::NoDescriptorLoaded, "No calibration descriptor is loaded.",
         "Nessun descrittore di calibrazione caricato."},
        {Msg::ThrottleVariablesNotFound, "The throttle calibration variables were not found.",
         "Variabili di calibrazione della farfalla non trovate."},
        {Msg::CannotOpenPort, "Cannot open the serial port.",
         "Impossibile aprire la porta seriale."},
        {Msg::EcuDoesNotAnswer, "The ECU does not answer.", "La centralina non risponde."},
        {Msg::NoCalibrationValuesNotStored, "No calibration is loaded: the values were not stored.",
         "Nessuna calibrazione caricata: i valori non sono stati memorizzati."},
        {Msg::NotInDescriptor, " not found in the calibration descriptor.",
         " non trovata nel descrittore di calibrazione."},
        {Msg::NotACalibrationVariable, " is not a calibration variable.",
         " non è una variabile di calibrazione."},
        {Msg::RawPotentiometerVoltage, "Raw potentiometer voltage",
         "Tensione potenziometro (grezza)"},
        {Msg::ThrottleCalibrationTitle, "Throttle Calibration", "Calibrazione farfalla"},
        {Msg::TpsMinValue, "TPS min value", "Valore TPS min"},
        {Msg::PressF1ToAccept, "Press F1 to accept the value", "F1 per accettare il valore"},
        {Msg::TpsMaxValue, "TPS max value", "Valore TPS max"},
        {Msg::PressF2ToAccept, "Press F2 to accept the value", "F2 per accettare il valore"},
        {Msg::SelectComPort, "Select COM Port", "Seleziona porta COM"},
        // Options dialog.
        {Msg::OptionsSelectQuantities, "Options: select the quantities to show",
         "Opzioni: seleziona le grandezze da visualizzare"},
        {Msg::Options, "Options", "Opzioni"},
        {Msg::ShowAll, "Show All", "Abilita tutte"},
        {Msg::HideAll, "Hide All", "Disabilita tutte"},
        {Msg::OptionsExit, "Exit", "Esci"},
        {Msg::MultiMapWarning, "Warning: multi-map calibration",
         "Attenzione: calibrazione multimappa"},
        {Msg::Block, "Block", "Blocco"},
        {Msg::DiagnosticsMenu, "Diagnostics", "Diagnostica"},
        // Diagnostics.
        {Msg::Diagnostics, "Diagnostics", "Diagnostica"},
        {Msg::ReadErrors, "Read Errors", "Leggi errori"},
        {Msg::ClearErrors, "Clear Errors", "Cancella errori"},
        {Msg::Sensors, "Sensors", "Sensori"},
        {Msg::Actuators, "Actuators", "Attuatori"},
        {Msg::Injection, "Injection", "Iniezione"},
        {Msg::Ignition, "Ignition", "Accensione"},
        {Msg::CodeHeader, "Code", "Codice"},
        {Msg::StateHeader, "State", "Stato"},
        {Msg::DescriptionHeader, "Description", "Descrizione"},
        {Msg::EndOfLineMenu, "End of Line", "Fine linea"},
        // End-of-line data.
        {Msg::EndOfLineData, "End-of-Line Data", "Dati di fine linea"},
        {Msg::ThrottleMinRaw, "Throttle min (raw)", "Farfalla min (grezzo)"},
        {Msg::ThrottleMaxRaw, "Throttle max (raw)", "Farfalla max (grezzo)"},
        {Msg::FrameNumber, "Frame number", "Numero telaio"},
        {Msg::EngineNumber, "Engine number", "Numero motore"},
        {Msg::Date, "Date", "Data"},
        {Msg::Map0, "Map 0", "Mappa 0"},
        {Msg::Map1, "Map 1", "Mappa 1"},
        {Msg::CoMin0, "CO min", "CO min"},
        {Msg::InjectionTotal0, "Injection total", "Iniezione totale"},
        {Msg::CoMin1, "CO min", "CO min"},
        {Msg::InjectionTotal1, "Injection total", "Iniezione totale"},
        {Msg::WriteEndOfLineData, "Write End-of-Line Data", "Scrivi dati di fine linea"},
        {Msg::DefaultEndOfLineData, "Default End-of-Line Data", "Dati di fine linea predefiniti"},
        // Trouble code descriptions.
        {Msg::EngineTempHigh, "Engine temperature sensor: signal high",
         "Sensore temperatura motore: segnale alto"},
        {Msg::EngineTempIntermittent, "Engine temperature sensor: signal intermittent",
         "Sensore temperatura motore: segnale intermittente"},
        {Msg::ManifoldPressureFault, "Manifold pressure sensor: circuit fault",
         "Sensore pressione collettore: guasto circuito"},
        {Msg::ThrottlePositionLow, "Throttle position sensor: signal low",
         "Sensore posizione farfalla: segnale basso"},
        {Msg::ThrottlePositionHigh, "Throttle position sensor: signal high",
         "Sensore posizione farfalla: segnale alto"},
        {Msg::FuelPumpRelayOpen, "Fuel pump relay: circuit open",
         "Relè pompa benzina: circuito aperto"},
        {Msg::FuelPumpRelayShort, "Fuel pump relay: short circuit",
         "Relè pompa benzina: cortocircuito"},
        {Msg::IdleAirValveOpen, "Idle air valve: circuit open",
         "Valvola aria minimo: circuito aperto"},
        {Msg::IdleAirValveShort, "Idle air valve: short circuit",
         "Valvola aria minimo: cortocircuito"},
        {Msg::LambdaHeaterOpen, "Lambda sensor heater: circuit open",
         "Riscaldatore sonda lambda: circuito aperto"},
        {Msg::LambdaHeaterShort, "Lambda sensor heater: short circuit",
         "Riscaldatore sonda lambda: cortocircuito"},
        {Msg::Injector1Fault, "Injector 1: circuit fault", "Iniettore 1: guasto circuito"},
        {Msg::Injector2Fault, "Injector 2: circuit fault", "Iniettore 2: guasto circuito"},
        {Msg::Injector3Fault, "Injector 3: circuit fault", "Iniettore 3: guasto circuito"},
        {Msg::IgnitionCoil1Fault, "Ignition coil 1: circuit fault",
         "Bobina accensione 1: guasto circuito"},
        {Msg::IgnitionCoil2Fault, "Ignition coil 2: circuit fault",
         "Bobina accensione 2: guasto circuito"},
        {Msg::IgnitionCoil3Fault, "Ignition coil 3: circuit fault",
         "Bobina accensione 3: guasto circuito"},
        {Msg::BatteryVoltageLow, "Battery voltage low", "Tensione batteria bassa"},
        {Msg::BatteryVoltageHigh, "Battery voltage high", "Tensione batteria alta"},
        {Msg::AirTempLow, "Air temperature sensor: signal low",
         "Sensore temperatura aria: segnale basso"},
        {Msg::AirTempHigh, "Air temperature sensor: signal high",
         "Sensore temperatura aria: segnale alto"},
        {Msg::MapId, "Map ID", "ID mappa"},
        {Msg::IdleOffset0, "Idle offset", "Offset minimo"},
        {Msg::IdleOffset1, "Idle offset", "Offset minimo"},
        {Msg::ReadHourMeter, "Read Hour Meter", "Leggi contaore"},
    };
    // Returned by reference to a static vector that is built on the first call, so it stays valid
    // after the function returns.
    return texts;
}

} // namespace

// The full list, built-in entries first and added ones after them. The reference stays valid until
// the program ends, which FillMessageFile counts on when it keeps views of the texts instead of
// copies. Duplicates are not removed here; the caller sees both entries and decides which one
// counts.
const std::vector<MessageText>& MessageTexts() {
    // The lambda runs once, on the first call, and the language makes other threads wait for that
    // one initialisation. Later calls return the same vector without joining the lists again.
    static const std::vector<MessageText> texts = [] {
        // A copy, so that appending leaves the built-in table as it is.
        std::vector<MessageText> all = OriginalTexts();
        // AddedMessageTexts is called twice here, so it has to return a reference to one lasting
        // container: with a new vector from each call, begin and end would belong to different
        // ranges. Appending at the end also sets the priority, because an added entry that repeats
        // a built-in number comes later and replaces its text in FillMessageFile.
        all.insert(all.end(), AddedMessageTexts().begin(), AddedMessageTexts().end());
        return all;
    }();
    return texts;
}

// The choice is two-way: any value other than English gives the Italian name. FillMessageFile
// picks its text by the same test, so name and content agree. A third language would need a branch
// in both places, a text of its own in each MessageText and a place in the loop of
// make_message_files.
std::string MessageFileName(Language language) {
    return language == Language::English ? "English.dvl" : "Italiano.dvl";
}

// Expects a document without an MSG table. Records are added from number 0 upwards and then
// addressed by that number, so records already present would shift the new ones away from their
// message numbers. Both languages get the same number of records, since the count depends on the
// message numbers and not on the texts.
void FillMessageFile(AppCfg& doc, Language language) {
    // The ordered map does two jobs: its last key gives the highest message number, and a lookup
    // tells a missing number from one that has a text. The values are views into the static list,
    // so no text is copied until it is written to the document.
    std::map<int, std::string_view> byNumber;
    // Assignment overwrites an earlier entry with the same number. If the built-in table held
    // number 40 and the added texts held 40 as well, the added text would be the one written.
    for (const MessageText& t : MessageTexts())
        byNumber[t.number] = language == Language::English ? t.english : t.italiano;
    // At least kMessageRecords records, and more if a message number lies beyond them. If the
    // minimum were 300, a highest number of 250 would give 300 records and one of 320 would give
    // 321, as numbering starts at 0. rbegin needs a map that is not empty, which the built-in
    // table ensures. Both arguments have to be int, because std::max takes a single type.
    const int records = std::max(kMessageRecords, byNumber.rbegin()->first + 1);

    doc.SetKey("APPLICATION", "DRAVINA'99");
    doc.SetKey("VERSION", "3.0");
    // The table and its one field are named before the loop, which refers to both for every record
    // it fills.
    doc.AddTable("MSG");
    doc.AddField("MSG", "MESS");
    // Counting from 0 through every number, not just those in the map, keeps place and number
    // equal. With texts for 0, 1 and 3, four records are added and record 2 gets no text; skipping
    // it would put message 3 at place 2. Negative message numbers would not be reached, so numbers
    // have to start at 0 or above.
    for (int n = 0; n < records; ++n) {
        doc.AddRecord("MSG");
        // find leaves the map unchanged, whereas operator[] would insert an empty text for each
        // gap and the code could no longer tell a gap from a message. The record has been added
        // just before, so n is the index of the newest one.
        if (const auto it = byNumber.find(n); it != byNumber.end())
            doc.SetField("MSG", "MESS", std::string(it->second), static_cast<unsigned>(n));
    }
}

} // namespace console
