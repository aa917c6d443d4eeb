#pragma once

// Every message number the console shows, by name. MESSAGE_NUMBERS is the one list: it gives
// the names and the numbers in use, and every number in it needs a text in each message file.
// A number no entry names stays empty in the files, so that the numbering keeps its place.
// clang-format off
#define MESSAGE_NUMBERS(X) MESSAGE_NUMBERS_ORIGINAL(X) MESSAGE_NUMBERS_ADDED(X)

#define MESSAGE_NUMBERS_ORIGINAL(X) \
    /* Main window: menus, status bar, buttons, boxes. */ \
    X(OpenMenu, 0) \
    X(ConsolePageFirst, 1) \
    X(DataLogger, 2) \
    X(ComMenu, 3) \
    X(SaveAs, 6) \
    X(Save, 7) \
    X(DeviceMenu, 9) \
    X(OptionsMenu, 11) \
    X(ExitMenu, 12) \
    X(Start, 13) \
    X(Stop, 14) \
    X(Zoom, 15) \
    X(RestoreWindow, 16) \
    X(LanguageMenu, 17) \
    X(Codes, 18) \
    X(StartRecordingMenu, 22) \
    X(StopRecordingMenu, 23) \
    X(PortMenu, 25) \
    X(Checksum, 27) \
    X(File, 28) \
    X(Time, 29) \
    X(Status, 30) \
    X(LiveData, 31) \
    X(EcuIdentification, 32) \
    /* Console run and ECU link. */ \
    X(ConsoleRunning, 34) \
    X(Recording, 35) \
    X(ConsoleStopped, 36) \
    X(Errors, 37) \
    X(CannotOpenSerialPort, 38) \
    X(CannotSendToEcu, 39) \
    X(EcuAnswersWrongly, 40) \
    X(LinkInterrupted, 41) \
    X(EcuNotIdentified, 42) \
    X(EcuRefusedLiveData, 44) \
    X(ConsolePage, 49) \
    X(StartRecordingHint, 59) \
    X(StopRecordingHint, 60) \
    X(StartConsoleHint, 61) \
    X(StopConsoleHint, 62) \
    X(CannotUseDescriptor, 69) \
    X(CalibrationDescriptor, 70) \
    X(ExitQuestion, 71) \
    X(ExitCaption, 72) \
    X(SaveMapQuestion, 73) \
    /* Calibration maps and the console device. */ \
    X(NotAMapFile, 79) \
    X(OpenMap, 80) \
    X(MapFileCode, 81) \
    X(EcuCalibrationCode, 82) \
    X(MapNotForThisEcu, 83) \
    X(CannotUseDeviceFile, 84) \
    X(ConsoleDevice, 85) \
    X(MapCheck, 88) \
    X(CannotReadCalibration, 89) \
    X(MapDiffersFromEcu, 90) \
    X(MapMatchesEcu, 91) \
    X(CannotSaveCalibratedMap, 96) \
    X(SaveMap, 98) \
    X(CannotSaveMap, 99) \
    X(MapSaved, 100) \
    X(SelectConsoleDevice, 101) \
    X(OpenMapFile, 102) \
    X(SaveMapFile, 103) \
    X(SaveMapFileAs, 104) \
    /* Throttle calibration, the port dialog and the workshop dialogs' link errors. */ \
    X(CannotWriteCalibration, 105) \
    X(ThrottleCalibration, 106) \
    X(SaveCalibrationToMap, 107) \
    X(ThrottleCalibrationBox, 108) \
    X(SerialPort, 109) \
    X(EcuCommunication, 110) \
    X(EcuSilentWindowWillClose, 111) \
    X(NoDescriptorLoaded, 112) \
    X(ThrottleVariablesNotFound, 113) \
    X(CannotOpenPort, 114) \
    X(EcuDoesNotAnswer, 115) \
    X(NoCalibrationValuesNotStored, 116) \
    X(NotInDescriptor, 117) \
    X(NotACalibrationVariable, 118) \
    X(RawPotentiometerVoltage, 119) \
    X(ThrottleCalibrationTitle, 120) \
    X(TpsMinValue, 121) \
    X(PressF1ToAccept, 122) \
    X(TpsMaxValue, 123) \
    X(PressF2ToAccept, 124) \
    X(SelectComPort, 127) \
    /* Options dialog, then the workshop menus. */ \
    X(OptionsSelectQuantities, 128) \
    X(Options, 129) \
    X(ShowAll, 130) \
    X(HideAll, 131) \
    X(OptionsExit, 132) \
    X(MultiMapWarning, 134) \
    X(Block, 135) \
    X(DiagnosticsMenu, 136) \
    /* Diagnostics. */ \
    X(Diagnostics, 138) \
    X(ReadErrors, 139) \
    X(ClearErrors, 140) \
    X(Sensors, 141) \
    X(Actuators, 142) \
    X(Injection, 143) \
    X(Ignition, 144) \
    X(CodeHeader, 145) \
    X(StateHeader, 146) \
    X(DescriptionHeader, 147) \
    X(EndOfLineMenu, 148) \
    /* End-of-line data. */ \
    X(EndOfLineData, 149) \
    X(ThrottleMinRaw, 150) \
    X(ThrottleMaxRaw, 151) \
    X(FrameNumber, 152) \
    X(EngineNumber, 153) \
    X(Date, 154) \
    X(Map0, 155) \
    X(Map1, 156) \
    X(CoMin0, 157) \
    X(InjectionTotal0, 158) \
    X(CoMin1, 159) \
    X(InjectionTotal1, 160) \
    X(WriteEndOfLineData, 161) \
    X(DefaultEndOfLineData, 162) \
    /* Trouble code descriptions. */ \
    X(EngineTempHigh, 163) \
    X(EngineTempIntermittent, 164) \
    X(ManifoldPressureFault, 170) \
    X(ThrottlePositionLow, 171) \
    X(ThrottlePositionHigh, 172) \
    X(FuelPumpRelayOpen, 173) \
    X(FuelPumpRelayShort, 174) \
    X(IdleAirValveOpen, 175) \
    X(IdleAirValveShort, 176) \
    X(LambdaHeaterOpen, 177) \
    X(LambdaHeaterShort, 178) \
    X(Injector1Fault, 179) \
    X(Injector2Fault, 180) \
    X(Injector3Fault, 181) \
    X(IgnitionCoil1Fault, 182) \
    X(IgnitionCoil2Fault, 183) \
    X(IgnitionCoil3Fault, 184) \
    X(BatteryVoltageLow, 188) \
    X(BatteryVoltageHigh, 189) \
    X(AirTempLow, 190) \
    X(AirTempHigh, 191) \
    /* End-of-line data (continued). */ \
    X(MapId, 192) \
    X(IdleOffset0, 193) \
    X(IdleOffset1, 194) \
    X(ReadHourMeter, 195)

// After the original ones, in both shipped files.
#define MESSAGE_NUMBERS_ADDED(X) \
    /* The cause line under a port that does not open: the device, ": " and one of these. */ \
    X(PortBusy, 196) \
    X(PortMissing, 197) \
    X(PortNoPermission, 198) \
    X(PortNotSerial, 199) \
    X(PortUnknownName, 200) \
    /* Followed by the system's text. */ \
    X(PortOtherError, 201) \
    /* The second close question after the settings could not be saved. */ \
    X(ExitWithoutSaving, 202) \
    /* Followed by the file's path, ": " and the system's text. */ \
    X(RecordingStopped, 203) \
    /* The port dialog's list of the machine's serial devices. */ \
    X(PortDialogDevices, 204) \
    X(PortDialogRefresh, 205) \
    /* Caption of the box of a settings file that could not be saved, and its second line. */ \
    X(SettingsCaption, 206) \
    X(SettingsKeptInMemory, 207) \
    /* What a command without a window prints. */ \
    X(CalibrationCode, 208) \
    X(ConsoleCode, 209) \
    X(ThirdCode, 210) \
    X(ConsoleDeviceFile, 211) \
    /* Followed by " " and the folder. */ \
    X(NoDeviceFileForCode, 212) \
    X(HourMeter, 213) \
    X(CodesClearedReadAgain, 214) \
    /* Followed by " " and the fields that differ. */ \
    X(ReadBackDiffers, 215) \
    /* Followed by " " and the field, what was given and what is written. */ \
    X(KeptWithinLimits, 216) \
    X(FramesAccepted, 217) \
    X(StoppedOnRequest, 218) \
    /* The end-of-line dialog's line and tool tip on the live throttle readings. */ \
    X(ThrottleHint, 219) \
    /* After a write: followed by " " and the fields written, comma separated. */ \
    X(WrittenFields, 220) \
    X(WrittenAsRead, 221) \
    X(ReadBackMatched, 222) \
    X(NothingToChange, 223) \
    /* The date field's choice of today, and its tool tip. */ \
    X(DateToday, 224) \
    X(DateHint, 225) \
    /* Diagnostics: followed by " (", how many, "): " and the codes. */ \
    X(ActiveCodes, 226) \
    X(NoActiveCodes, 227) \
    X(ClearCodesQuestion, 228) \
    /* The Trend page and the recordings viewer. */ \
    X(TrendPage, 230) \
    X(OpenRecordingMenu, 231) \
    X(RecordingViewer, 232) \
    X(TrendPause, 233) \
    X(TrendResume, 234) \
    X(TrendSpan, 235) \
    X(TrendQuantities, 236) \
    X(TrendTimeAxis, 237) \
    X(ExportCsv, 238) \
    X(ExportPng, 239) \
    X(FramePeriodMs, 240) \
    X(FramePeriodUnknown, 241) \
    X(RecordingFiles, 242) \
    /* A recording that cannot be read: "<file>, " + RecordingLine + " <n>: " + the cause. */ \
    X(RecordingLine, 243) \
    X(RecordingEmpty, 244) \
    X(RecordingShortLine, 245) \
    X(RecordingLongLine, 246) \
    /* Followed by the text that is not a number. */ \
    X(RecordingNotANumber, 247) \
    /* Followed by the file's path, ": " and the system's text. */ \
    X(RecordingCannotRead, 248) \
    X(CannotWriteFile, 249) \
    /* The production record. Followed by ": " and why the store did not take it. */ \
    X(ProductionRecordQueued, 250) \
    /* Followed by " " and how many. */ \
    X(ProductionRecordsWaiting, 251) \
    /* Followed by ": " and why; the record itself follows on a line of its own. */ \
    X(ProductionRecordLost, 252) \
    /* Followed by " " and how many. */ \
    X(ProductionRecordsSent, 253) \
    /* After the cause of a busy port: followed by " ", the other processes that hold it, */ \
    /* each "name (pid N)", comma separated, and ".". */ \
    X(PortHeldBy, 254) \
    /* The recordings viewer's axis when the frame period is not known. */ \
    X(FrameAxis, 255) \
    X(RecordingTooManyColumns, 256) \
    X(RecordingTooBig, 257) \
    /* The cause of a port refused by an exclusive mode that no process is seen to hold. */ \
    X(PortExclusiveLeft, 258) \
    /* The service sheet of one ECU from the production record. */ \
    X(ServiceSheetMenu, 300) \
    X(ServiceSheetTitle, 301) \
    X(SheetEngineQuestion, 302) \
    X(SheetFiles, 303) \
    X(SheetPrinted, 304) \
    X(SheetStore, 305) \
    X(SheetOperations, 306) \
    X(SheetTime, 307) \
    X(SheetOperation, 308) \
    X(SheetStation, 309) \
    X(SheetOperator, 310) \
    X(SheetResult, 311) \
    /* The operations' names. */ \
    X(OperationDownload, 312) \
    X(OperationEolWrite, 313) \
    X(OperationEolReset, 314) \
    X(OperationThrottleMin, 315) \
    X(OperationThrottleMax, 316) \
    X(OperationCodesClear, 317) \
    X(OperationIdentify, 318) \
    /* The results. */ \
    X(ResultOk, 319) \
    X(ResultFailed, 320) \
    X(ResultInterrupted, 321) \
    X(ResultStarted, 322) \
    X(SheetTroubleCodes, 323) \
    X(SheetCodesRead, 324) \
    X(SheetCodesAfterClear, 325) \
    X(SheetNone, 326) \
    X(SheetEndOfLine, 327) \
    X(SheetField, 328) \
    X(SheetBefore, 329) \
    X(SheetAfter, 330) \
    X(SheetNothingChanged, 331) \
    X(SheetDownloads, 332) \
    X(SheetProgramFile, 333) \
    X(SheetKernel, 334) \
    X(SheetFlashState, 335) \
    /* Page n of m: followed by " n ", SheetOf and " m". */ \
    X(SheetPage, 336) \
    X(SheetOf, 337) \
    /* Followed by " " and the number, and the frame number when one was given. */ \
    X(SheetNoRecord, 338) \
    /* Followed by " " and the file. */ \
    X(SheetWritten, 339) \
    /* Followed by " ", the file, ": " and why. */ \
    X(SheetCannotWrite, 340) \
    /* Followed by " " and the number of records waiting. */ \
    X(SheetQueued, 341)
// clang-format on

namespace console {

namespace Msg {
#define MESSAGE_NUMBER_NAME(name, number) inline constexpr int name = number;
MESSAGE_NUMBERS(MESSAGE_NUMBER_NAME)
#undef MESSAGE_NUMBER_NAME

// Every message file has the original messages 0 to kFirstAdded - 1; the ones after them were
// added, and a file made before they existed lacks them.
inline constexpr int kFirstAdded = 196;
} // namespace Msg

// The numbers in use, in number order.
inline constexpr int kMessagesInUse[] = {
#define MESSAGE_NUMBER_VALUE(name, number) number,
    MESSAGE_NUMBERS(MESSAGE_NUMBER_VALUE)
#undef MESSAGE_NUMBER_VALUE
};

} // namespace console
