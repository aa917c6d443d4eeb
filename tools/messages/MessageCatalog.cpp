#include "MessageCatalog.h"

#include <algorithm>
#include <map>

namespace {

std::vector<int> Range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> numbers;
    for (const auto& part : parts)
        numbers.insert(numbers.end(), part.begin(), part.end());
    return numbers;
}

} // namespace

const std::vector<MessageUser>& MessageUsers() {
    static const std::vector<MessageUser> users = {
        {"main window", {0,  1,  2,  3,  6,  7,  9,  11, 12, 13,  14,  15,  16,  17, 18,
                         22, 23, 25, 27, 28, 29, 30, 31, 32, 38,  40,  42,  49,  59, 60,
                         61, 62, 69, 70, 71, 72, 73, 84, 85, 101, 109, 134, 136, 148}},
        {"acquisition thread", Join({{27, 28, 29}, Range(34, 42), {44, 109}})},
        {"port dialog", {127}},
        {"options dialog", Range(128, 132)},
        {"diagnostics",
         Join({{110, 111}, Range(138, 147), {163, 164}, Range(170, 184), Range(188, 191)})},
        {"end-of-line data", Join({{110, 111}, Range(149, 162), Range(192, 195)})},
        {"calibration map commands",
         Join({Range(79, 83), Range(88, 91), Range(98, 100), {102, 104}})},
        {"throttle calibration", Join({{96, 103}, Range(105, 124), {135}})},
        {"port open failures", Range(AddedMessage::PortBusy, AddedMessage::PortOtherError)},
        {"settings save",
         {AddedMessage::ExitWithoutSaving, AddedMessage::SettingsCaption,
          AddedMessage::SettingsKeptInMemory}},
        {"data logger", {2, AddedMessage::RecordingStopped}},
        {"port dialog devices", {AddedMessage::PortDialogDevices, AddedMessage::PortDialogRefresh}},
    };
    return users;
}

namespace {

// Texts that are followed by more text in the program end with the blank or colon it needs.
const std::vector<MessageText>& DescribedTexts() {
    static const std::vector<MessageText> texts = {
        // Main window: menus, status bar, buttons.
        {0, "Open", "Apri"},
        {1, "Console", "Console"},
        {2, "Data Logger", "Data Logger"},
        {3, "COM", "COM"},
        {6, "Save As...", "Salva con nome..."},
        {7, "Save", "Salva"},
        {9, "Device...", "Dispositivo..."},
        {11, "Options...", "Opzioni..."},
        {12, "Exit", "Esci"},
        {13, "Start", "Avvia"},
        {14, "Stop", "Ferma"},
        {15, "Zoom", "Zoom"},
        {16, "Restore Window", "Ripristina finestra"},
        {17, "Language...", "Lingua..."},
        {18, "Codes", "Codici"},
        {22, "Start Recording", "Avvia registrazione"},
        {23, "Stop Recording", "Ferma registrazione"},
        {25, "Port...", "Porta..."},
        {27, "Checksum", "Checksum"},
        {28, "File", "File"},
        {29, "Time", "Tempo"},
        {30, "Status", "Stato"},
        {31, "Live Data", "Dati in tempo reale"},
        {32, "ECU Identification", "Identificazione centralina"},
        // Console run and ECU link.
        {34, "Console running", "Console in funzione"},
        {35, "Recording", "Registrazione in corso"},
        {36, "Console stopped", "Console ferma"},
        {37, "Errors", "Errori"},
        {38,
         "Cannot open the serial port. Check the port setting and that no other program is "
         "using it.",
         "Impossibile aprire la porta seriale. Controllare la porta scelta e che nessun altro "
         "programma la stia usando."},
        {39, "Cannot send data to the ECU on the serial port.",
         "Impossibile inviare dati alla centralina sulla porta seriale."},
        {40, "The ECU does not answer correctly. Check the cable and that the ignition is on.",
         "La centralina non risponde correttamente. Controllare il cavo e che il quadro sia "
         "acceso."},
        {41, "Communication error with the ECU: the link was interrupted.",
         "Errore di comunicazione con la centralina: collegamento interrotto."},
        {42, "The ECU could not be identified or does not match the console device file. ",
         "Centralina non identificata o non corrispondente al file del dispositivo console. "},
        {44, "The ECU refused to start sending live data.",
         "La centralina ha rifiutato di inviare i dati in tempo reale."},
        {49, "Console", "Console"},
        {59, "Start recording", "Avvia registrazione"},
        {60, "Stop recording", "Ferma registrazione"},
        {61, "Start console", "Avvia console"},
        {62, "Stop console", "Ferma console"},
        {69, "Cannot use the calibration descriptor file",
         "Impossibile usare il file descrittore di calibrazione"},
        {70, "Calibration Descriptor", "Descrittore di calibrazione"},
        {71, "Do you want to exit the program?", "Uscire dal programma?"},
        {72, "Exit", "Uscita"},
        {73, "Save the calibration map ", "Salvare la mappa di calibrazione "},
        // Calibration map commands.
        {79, "The file is not a valid calibration map file.",
         "Il file non è un file mappa di calibrazione valido."},
        {80, "Open Map", "Apri mappa"},
        {81, "Map file code", "Codice del file mappa"},
        {82, "ECU calibration code", "codice di calibrazione della centralina"},
        {83, ". The map does not belong to this ECU.",
         ". La mappa non appartiene a questa centralina."},
        {84,
         "Cannot use the console device file: ", "Impossibile usare il file dispositivo console: "},
        {85, "Console Device", "Dispositivo console"},
        {88, "Map Check", "Verifica mappa"},
        {89, "Cannot read the calibration from the ECU.",
         "Impossibile leggere la calibrazione dalla centralina."},
        {90, "The map file differs from the calibration in the ECU.",
         "Il file mappa è diverso dalla calibrazione nella centralina."},
        {91, "The map file matches the calibration in the ECU.",
         "Il file mappa corrisponde alla calibrazione nella centralina."},
        {96, "Cannot save the map file.", "Impossibile salvare il file mappa."},
        {98, "Save Map", "Salva mappa"},
        {99, "Cannot save the map file.", "Impossibile salvare il file mappa."},
        {100, "Map file saved.", "File mappa salvato."},
        {101, "Select Console Device", "Seleziona dispositivo console"},
        {102, "Open Map File", "Apri file mappa"},
        {103, "Save Map File", "Salva file mappa"},
        {104, "Save Map File As", "Salva file mappa con nome"},
        // Throttle calibration and the workshop dialogs' link errors.
        {105, "Cannot write the calibration to the ECU.",
         "Impossibile scrivere la calibrazione nella centralina."},
        {106, "Throttle Calibration", "Calibrazione farfalla"},
        {107, "Save the calibration to a map file?", "Salvare la calibrazione in un file mappa?"},
        {108, "Throttle Calibration", "Calibrazione farfalla"},
        {109, "Serial Port", "Porta seriale"},
        {110, "ECU Communication", "Comunicazione centralina"},
        {111, "The ECU does not answer. The window will close.",
         "La centralina non risponde. La finestra verrà chiusa."},
        {112, "No calibration descriptor is loaded.",
         "Nessun descrittore di calibrazione caricato."},
        {113, "The throttle calibration variables were not found.",
         "Variabili di calibrazione della farfalla non trovate."},
        {114, "Cannot open the serial port.", "Impossibile aprire la porta seriale."},
        {115, "The ECU does not answer.", "La centralina non risponde."},
        {116, "No calibration is loaded: the values were not stored.",
         "Nessuna calibrazione caricata: i valori non sono stati memorizzati."},
        {117, " not found in the calibration descriptor.",
         " non trovata nel descrittore di calibrazione."},
        {118, " is not a calibration variable.", " non è una variabile di calibrazione."},
        {119, "Raw potentiometer voltage", "Tensione potenziometro (grezza)"},
        {120, "Throttle Calibration", "Calibrazione farfalla"},
        {121, "TPS min value", "Valore TPS min"},
        {122, "Press F1 to accept the value", "F1 per accettare il valore"},
        {123, "TPS max value", "Valore TPS max"},
        {124, "Press F2 to accept the value", "F2 per accettare il valore"},
        {127, "Select COM Port", "Seleziona porta COM"},
        // Options dialog.
        {128, "Options: select the quantities to show",
         "Opzioni: seleziona le grandezze da visualizzare"},
        {129, "Options", "Opzioni"},
        {130, "Show All", "Abilita tutte"},
        {131, "Hide All", "Disabilita tutte"},
        {132, "Exit", "Esci"},
        {134, "Warning: multi-map calibration", "Attenzione: calibrazione multimappa"},
        {135, "Block", "Blocco"},
        {136, "Diagnostics", "Diagnostica"},
        // Diagnostics.
        {138, "Diagnostics", "Diagnostica"},
        {139, "Read Errors", "Leggi errori"},
        {140, "Clear Errors", "Cancella errori"},
        {141, "Sensors", "Sensori"},
        {142, "Actuators", "Attuatori"},
        {143, "Injection", "Iniezione"},
        {144, "Ignition", "Accensione"},
        {145, "Code", "Codice"},
        {146, "State", "Stato"},
        {147, "Description", "Descrizione"},
        {148, "End of Line", "Fine linea"},
        // End-of-line data.
        {149, "End-of-Line Data", "Dati di fine linea"},
        {150, "Throttle min (raw)", "Farfalla min (grezzo)"},
        {151, "Throttle max (raw)", "Farfalla max (grezzo)"},
        {152, "Frame number", "Numero telaio"},
        {153, "Engine number", "Numero motore"},
        {154, "Date", "Data"},
        {155, "Map 0", "Mappa 0"},
        {156, "Map 1", "Mappa 1"},
        {157, "CO min", "CO min"},
        {158, "Injection total", "Iniezione totale"},
        {159, "CO min", "CO min"},
        {160, "Injection total", "Iniezione totale"},
        {161, "Write End-of-Line Data", "Scrivi dati di fine linea"},
        {162, "Default End-of-Line Data", "Dati di fine linea predefiniti"},
        // Trouble code descriptions.
        {163, "Engine temperature sensor: signal high", "Sensore temperatura motore: segnale alto"},
        {164, "Engine temperature sensor: signal intermittent",
         "Sensore temperatura motore: segnale intermittente"},
        {170, "Manifold pressure sensor: circuit fault",
         "Sensore pressione collettore: guasto circuito"},
        {171, "Throttle position sensor: signal low", "Sensore posizione farfalla: segnale basso"},
        {172, "Throttle position sensor: signal high", "Sensore posizione farfalla: segnale alto"},
        {173, "Fuel pump relay: circuit open", "Relè pompa benzina: circuito aperto"},
        {174, "Fuel pump relay: short circuit", "Relè pompa benzina: cortocircuito"},
        {175, "Idle air valve: circuit open", "Valvola aria minimo: circuito aperto"},
        {176, "Idle air valve: short circuit", "Valvola aria minimo: cortocircuito"},
        {177, "Lambda sensor heater: circuit open", "Riscaldatore sonda lambda: circuito aperto"},
        {178, "Lambda sensor heater: short circuit", "Riscaldatore sonda lambda: cortocircuito"},
        {179, "Injector 1: circuit fault", "Iniettore 1: guasto circuito"},
        {180, "Injector 2: circuit fault", "Iniettore 2: guasto circuito"},
        {181, "Injector 3: circuit fault", "Iniettore 3: guasto circuito"},
        {182, "Ignition coil 1: circuit fault", "Bobina accensione 1: guasto circuito"},
        {183, "Ignition coil 2: circuit fault", "Bobina accensione 2: guasto circuito"},
        {184, "Ignition coil 3: circuit fault", "Bobina accensione 3: guasto circuito"},
        {188, "Battery voltage low", "Tensione batteria bassa"},
        {189, "Battery voltage high", "Tensione batteria alta"},
        {190, "Air temperature sensor: signal low", "Sensore temperatura aria: segnale basso"},
        {191, "Air temperature sensor: signal high", "Sensore temperatura aria: segnale alto"},
        {192, "Map ID", "ID mappa"},
        {193, "Idle offset", "Offset minimo"},
        {194, "Idle offset", "Offset minimo"},
        {195, "Read Hour Meter", "Leggi contaore"},
    };
    return texts;
}

} // namespace

const std::vector<MessageText>& MessageTexts() {
    static const std::vector<MessageText> texts = [] {
        std::vector<MessageText> all = DescribedTexts();
        all.insert(all.end(), AddedMessageTexts().begin(), AddedMessageTexts().end());
        return all;
    }();
    return texts;
}

std::string MessageFileName(Language language) {
    return language == Language::English ? "English.dvl" : "Italiano.dvl";
}

void FillMessageFile(AppCfg& doc, Language language) {
    std::map<int, std::string_view> byNumber;
    for (const MessageText& t : MessageTexts())
        byNumber[t.number] = language == Language::English ? t.english : t.italiano;
    const int records = std::max(kMessageRecords, byNumber.rbegin()->first + 1);

    doc.SetKey("APPLICATION", "DRAVINA'99");
    doc.SetKey("VERSION", "3.0");
    doc.AddTable("MSG");
    doc.AddField("MSG", "MESS");
    for (int n = 0; n < records; ++n) {
        doc.AddRecord("MSG");
        if (const auto it = byNumber.find(n); it != byNumber.end())
            doc.SetField("MSG", "MESS", std::string(it->second), static_cast<unsigned>(n));
    }
}
