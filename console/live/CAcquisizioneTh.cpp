#include "console/live/CAcquisizioneTh.h"

#include "console/link/ComPort.h"
#include "console/link/LinkFrames.h"
#include "console/live/AddedMessages.h"
#include "console/live/ConsoleDevice.h"
#include "console/live/MyFile.h"
#include "console/live/PacchettoCons.h"
#include "console/live/PortOpenDetail.h"
#include "console/live/ValueText.h"
#include "platform/Convert.h"
#include "platform/files/Files.h"
#include "platform/ui/UiBridge.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <system_error>

namespace {

using Button = ConsoleControls::SpeedButton;
using Item = ConsoleControls::MenuItem;

constexpr char kPresence[] = ":?y";
constexpr char kStreamStart[] = ":T0000000008v";
constexpr char kAck[] = ":OK!";
constexpr int kPresenceAttempts = 5;
constexpr int kReplyLength = 5;
constexpr int kRefreshEvery = 15;
const std::string kDataFolder = "DatiCons";

bool ChecksumRight(const char* bytes, int count) {
    return static_cast<std::uint8_t>(bytes[count - 1]) ==
           FrameChecksum(bytes, static_cast<std::size_t>(count - 1));
}

bool IsAck(const char* reply) {
    return std::memcmp(reply, kAck, 4) == 0;
}

std::string HeaderLine(const PacchettoCons& packet) {
    std::string line;
    for (int i = 0; i < packet.QuantityCount(); ++i)
        line += packet.QuantityAt(i)->Name() + "\t";
    return line + "\r\n";
}

std::string ValuesLine(const PacchettoCons& packet) {
    std::string line;
    for (int i = 0; i < packet.QuantityCount(); ++i) {
        if (i > 0)
            line += '\t';
        line += ValueText(packet, i);
    }
    return line + "\r\n";
}

} // namespace

// Ends the run with message n of the list, followed by `tail`.
class AcquisizioneTh::Failure {
public:
    explicit Failure(int message, std::string tail = {})
        : message_(message), tail_(std::move(tail)) {}
    int Message() const { return message_; }
    const std::string& Tail() const { return tail_; }

private:
    int message_;
    std::string tail_;
};

AcquisizioneTh::AcquisizioneTh(std::string startFolder, const MessageList& messages,
                               std::string deviceFile, Ticks& averageTickCount, Ticks& tickCount,
                               PacchettoCons& packet, ConsoleControls& controls,
                               SerialSettings settings, UiBridge& ui,
                               std::function<void()> endedByError)
    : startFolder_(std::move(startFolder)), messages_(messages), deviceFile_(std::move(deviceFile)),
      averageTickCount_(averageTickCount), tickCount_(tickCount), packet_(packet),
      controls_(controls), settings_(std::move(settings)), ui_(ui),
      endedByError_(std::move(endedByError)) {
    EnterDataFolder();
}

AcquisizioneTh::~AcquisizioneTh() {
    if (thread_.joinable()) {
        RequestStop();
        Resume();
        thread_.join();
    }
    CloseFiles();
    averaged_.reset();
    // A destructor cannot report a short message file; its panels then stay blank.
    auto text = [this](int n) { return n < messages_.Count() ? Text(n) : std::string(); };
    const std::string idle0 = text(37) + " " + text(27) + ":";
    const std::string idle1 = text(28) + ":";
    const std::string idle2 = text(29) + ":";
    const std::string idle3 = text(36);
    ui_.Call([&] {
        controls_.SetStatusText(0, idle0);
        controls_.SetStatusText(1, idle1);
        controls_.SetStatusText(2, idle2);
        controls_.SetStatusText(3, idle3);
        controls_.EnableItem(Item::DataLogger, false);
        controls_.ShowButton(Button::AvviaAcquisizione, false);
        controls_.ShowButton(Button::FermaAcquisizione, false);
        controls_.ShowButton(Button::FermaConsole, false);
        controls_.ShowButton(Button::AvviaConsole, true);
        controls_.EnableItem(Item::AvviaConsole, true);
        controls_.EnableItem(Item::FermaConsole, false);
    });
    SetCurrentFolder(startFolder_);
}

void AcquisizioneTh::Start() {
    if (!thread_.joinable() && !finished_)
        thread_ = std::thread([this] { Run(); });
}

void AcquisizioneTh::RequestStop() {
    stopRequested_ = true;
}

void AcquisizioneTh::Suspend() {
    std::lock_guard guard(suspendLock_);
    suspended_ = true;
}

void AcquisizioneTh::Resume() {
    {
        std::lock_guard guard(suspendLock_);
        suspended_ = false;
    }
    resumed_.notify_all();
}

void AcquisizioneTh::SafePoint() {
    std::unique_lock guard(suspendLock_);
    resumed_.wait(guard, [this] { return !suspended_; });
}

void AcquisizioneTh::Ui(const std::function<void()>& work) {
    SafePoint();
    ui_.Call(work);
}

std::string AcquisizioneTh::ConsoleCodeOfFile(const std::string& path) {
    return ConsoleDevice::CodeOfFileName(path);
}

void AcquisizioneTh::EnterDataFolder() {
    if (FileNamePart(startFolder_) == kDataFolder)
        return;
    const std::string folder = startFolder_ + "/" + kDataFolder;
    if (!SetCurrentFolder(folder) && CreateFolder(folder))
        SetCurrentFolder(folder);
}

void AcquisizioneTh::WaitPastMark(std::uint32_t& mark) {
    while (tickCount_ <= mark)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mark = tickCount_ + 1;
}

void AcquisizioneTh::Run() {
    try {
        try {
            Ui([this] {
                controls_.ShowButton(Button::AvviaConsole, false);
                controls_.ShowButton(Button::FermaConsole, true);
                controls_.ShowButton(Button::AvviaAcquisizione, true);
                controls_.ShowButton(Button::FermaAcquisizione, false);
                controls_.EnableItem(Item::AvviaConsole, false);
                controls_.EnableItem(Item::FermaConsole, true);
                controls_.EnableItem(Item::AvviaAcquisizione, true);
                controls_.EnableItem(Item::FermaAcquisizione, false);
                controls_.EnableItem(Item::DataLogger, true);
            });
            Handshake();
            Stream();
            StopStream();
        } catch (const Failure& failure) {
            EndWithError(Text(failure.Message()) + failure.Tail());
            return;
        }
        BlankValues();
        port_.reset();
        finished_ = true;
    } catch (const std::exception& error) {
        // A quantity that cannot be shown or a text missing from the message file: end the
        // run as on a link error, with the error's own text.
        EndWithError(error.what());
    }
}

void AcquisizioneTh::EndWithError(const std::string& text) {
    port_.reset();
    try {
        std::string caption;
        if (messages_.Count() > 109)
            caption = Text(109);
        Ui([&] { controls_.ShowError(text, caption); });
        BlankValues();
    } catch (const std::exception&) {
        // Nothing more can be shown; the owner must still learn that the run is over.
    }
    // Last of all: once the flag is seen the owner may destroy this object at once.
    finished_ = true;
    if (endedByError_)
        endedByError_();
}

void AcquisizioneTh::Handshake() {
    port_ = std::make_unique<ComPort>(settings_);
    if (port_->Status() != 0) {
        const std::string detail = PortOpenDetail(port_->OpenError(), messages_);
        throw Failure(38, detail.empty() ? detail : "\n" + detail);
    }

    std::memcpy(command_.data(), kPresence, 3);
    std::uint32_t mark = tickCount_ + 1;
    bool answered = false;
    for (int attempt = 0; attempt < kPresenceAttempts && !answered; ++attempt) {
        WaitPastMark(mark);
        port_->ClearInput();
        port_->ClearOutput();
        if (!port_->Send(command_.data(), 3))
            throw Failure(39);
        receive_.fill(0);
        answered = port_->Receive(receive_.data(), kReplyLength) &&
                   ChecksumRight(receive_.data(), kReplyLength);
    }
    if (!answered)
        throw Failure(40);
    if (!IsAck(receive_.data()))
        throw Failure(41);

    std::string ecuCode;
    if (!port_->ReadConsoleCode(ecuCode))
        throw Failure(42);
    const std::string fileCode = ConsoleCodeOfFile(deviceFile_);
    if (fileCode.empty() || fileCode != ecuCode)
        throw Failure(42, ecuCode);

    // A frame longer than the receive buffer would overrun it.
    if (packet_.ByteSize() > kMaxByteSize)
        throw Failure(41);

    std::memcpy(command_.data(), kStreamStart, 13);
    if (!port_->Send(command_.data(), 13))
        throw Failure(41);
    receive_.fill(0);
    if (!port_->Receive(receive_.data(), kReplyLength))
        throw Failure(41);
    if (!ChecksumRight(receive_.data(), kReplyLength))
        throw Failure(40);
    if (!IsAck(receive_.data()))
        throw Failure(44);
}

void AcquisizioneTh::Stream() {
    streaming_ = true;
    checksumErrors_ = 0;
    frameCount_ = 0;
    const std::string errors = Text(37) + " " + Text(27) + ":";
    const std::string panel0 = errors + " 0";
    const std::string panel3 = Text(34);
    Ui([&] {
        controls_.SetStatusText(0, panel0);
        controls_.SetStatusText(3, panel3);
    });
    periodMark_ = averageTickCount_;
    samples_ = 0;

    while (Running()) {
        SafePoint();
        if (!TakeFrame())
            continue;
        LoggerStep();
    }
}

bool AcquisizioneTh::TakeFrame() {
    char* frame = receive_.data();
    if (!port_->Receive(frame, 1))
        throw Failure(41);
    while (frame[0] != ':' && Running())
        if (!port_->Receive(frame, 1))
            throw Failure(41);
    if (frame[0] != ':')
        return false;

    const int digits = 2 * packet_.ByteSize();
    if (!port_->Receive(frame + 1, digits + 1))
        throw Failure(41);
    // Always work on the newest frame: whatever came meanwhile is dropped.
    port_->ClearInput();

    if (!ChecksumRight(frame, digits + 2)) {
        const int count = ++checksumErrors_;
        if (Running()) {
            const std::string text = Text(37) + " " + Text(27) + ":" + std::to_string(count);
            Ui([&] { controls_.SetStatusText(0, text); });
        }
        return false;
    }

    const std::string_view text(frame + 1, static_cast<std::size_t>(digits));
    const bool refresh = ++frameCount_ % kRefreshEvery == 0;
    Ui([&] {
        packet_.DecodeFrame(text);
        if (refresh)
            RefreshViewer();
    });
    return true;
}

void AcquisizioneTh::RefreshViewer() {
    int n = 0;
    for (int i = 0; i < packet_.QuantityCount(); ++i)
        if (packet_.IsShown(i))
            controls_.SetValueText(n++, ValueText(packet_, i));
}

void AcquisizioneTh::BlankValues() {
    Ui([this] {
        int n = 0;
        for (int i = 0; i < packet_.QuantityCount(); ++i)
            if (packet_.IsShown(i))
                controls_.SetValueText(n++, "");
    });
}

void AcquisizioneTh::StopStream() {
    Ui([this] {
        controls_.ShowButton(Button::AvviaAcquisizione, false);
        controls_.ShowButton(Button::FermaAcquisizione, false);
        controls_.EnableItem(Item::FermaConsole, false);
        controls_.ShowButton(Button::FermaConsole, false);
        controls_.EnableItem(Item::DataLogger, false);
    });

    std::memcpy(command_.data(), kPresence, 3);
    std::uint32_t mark = tickCount_ + 1;
    // An ECU that never stops streaming must not hold the console for ever.
    for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
        WaitPastMark(mark);
        const bool input = port_->ClearInput();
        const bool output = port_->ClearOutput();
        if (!input || !output)
            throw Failure(39);
        if (!port_->Send(command_.data(), 3))
            throw Failure(41);
        receive_.fill(0);
        if (port_->Receive(receive_.data(), kReplyLength) &&
            ChecksumRight(receive_.data(), kReplyLength) && IsAck(receive_.data()))
            return;
    }
    throw Failure(41);
}

void AcquisizioneTh::LoggerStep() {
    // One reading per frame, so the period and the status shown agree.
    const std::uint32_t tick = averageTickCount_;
    const bool requested = loggingRequested_;
    if (requested && !loggingActive_)
        StartRecording(tick);
    else if (requested)
        ContinueRecording(tick);
    else if (loggingActive_)
        StopRecording();
}

void AcquisizioneTh::StartRecording(std::uint32_t tick) {
    EnterDataFolder();
    const std::string folder = CurrentFolder();
    if (!folder.empty()) {
        const LocalStamp stamp = LocalTimeStamp();
        const std::string stem = folder + "/_Data" + stamp.date + stamp.time;
        tutPath_ = stem + ".tut";
        medPath_ = stem + ".med";
    }
    loggingActive_ = true;
    CloseFiles();
    tutFile_ = std::make_unique<MyFile>(tutPath_, "w");
    medFile_ = std::make_unique<MyFile>(medPath_, "w");
    const std::string header = HeaderLine(packet_);
    if (!Record(*medFile_, medPath_, header) || !Record(*tutFile_, tutPath_, header) ||
        !Record(*tutFile_, tutPath_, ValuesLine(packet_)))
        return;
    averaged_ = std::make_unique<PacchettoCons>(packet_);
    periodMark_ = tick;
    samples_ = 0;
    Ui([this] {
        controls_.EnableItem(Item::AvviaAcquisizione, false);
        controls_.EnableItem(Item::FermaAcquisizione, true);
        controls_.ShowButton(Button::AvviaAcquisizione, false);
        controls_.ShowButton(Button::FermaAcquisizione, true);
    });
    ShowRecordingStatus(tick);
}

void AcquisizioneTh::ContinueRecording(std::uint32_t tick) {
    if (!Record(*tutFile_, tutPath_, ValuesLine(packet_)) || !AverageStep(tick))
        return;
    if (Running())
        ShowRecordingStatus(tick);
}

void AcquisizioneTh::StopRecording() {
    loggingActive_ = false;
    CloseFiles();
    const std::string panel2 = Text(29) + ":";
    const std::string panel1 = Text(28) + ":";
    const std::string panel3 = Text(34);
    Ui([&] {
        controls_.EnableItem(Item::AvviaAcquisizione, true);
        controls_.EnableItem(Item::FermaAcquisizione, false);
        controls_.ShowButton(Button::AvviaAcquisizione, true);
        controls_.ShowButton(Button::FermaAcquisizione, false);
        controls_.SetStatusText(2, panel2);
        controls_.SetStatusText(1, panel1);
        controls_.SetStatusText(3, panel3);
    });
}

bool AcquisizioneTh::AverageStep(std::uint32_t tick) {
    if (tick == periodMark_) {
        ++samples_;
        const double n = samples_;
        for (int i = 0; i < packet_.QuantityCount(); ++i) {
            Variabile* avg = averaged_->QuantityAt(i);
            avg->SetRaw(packet_.QuantityAt(i)->Raw() / n + avg->Raw() * (n - 1) / n);
        }
        return true;
    }
    if (!Record(*medFile_, medPath_, ValuesLine(*averaged_)))
        return false;
    averaged_ = std::make_unique<PacchettoCons>(packet_);
    periodMark_ = tick;
    samples_ = 0;
    return true;
}

bool AcquisizioneTh::Record(MyFile& file, const std::string& path, const std::string& line) {
    if (file.Write(line))
        return true;
    // A recording whose lines are lost must not look like one that goes on: it ends here, as
    // if the user had stopped it, and says why. The stream itself goes on.
    const std::string text = Text(AddedMessage::RecordingStopped) + path + ": " +
                             std::generic_category().message(file.Error());
    const std::string caption = Text(2);
    loggingRequested_ = false;
    StopRecording();
    Ui([&] { controls_.PostError(text, caption); });
    return false;
}

void AcquisizioneTh::ShowRecordingStatus(std::uint32_t tick) {
    const std::string panel2 = std::to_string(tick);
    const std::string panel1 = Text(29) + ":" + tutPath_;
    const std::string panel3 = Text(35);
    Ui([&] {
        controls_.SetStatusText(2, panel2);
        controls_.SetStatusText(1, panel1);
        controls_.SetStatusText(3, panel3);
    });
}

void AcquisizioneTh::CloseFiles() {
    tutFile_.reset();
    medFile_.reset();
}
