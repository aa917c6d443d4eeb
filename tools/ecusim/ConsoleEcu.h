#pragma once

#include "tools/ecusim/ConsoleOptions.h"
#include "tools/ecusim/EcuMemory.h"
#include "tools/ecusim/LineProtocol.h"
#include "tools/ecusim/StreamLayout.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ecusim {

// A command frame as it arrived, with the reads that carried it.
struct ReceivedFrame {
    std::string text;
    SimClock::time_point firstByte;
    SimClock::time_point lastByte;
    // How many separate reads the frame's bytes came in.
    int bursts = 0;
};

// The ECU's side of the console protocol: the presence check, identification codes, password
// address, block read and write with the password, and the data stream, with optional faults.
class ConsoleEcu : public LineProtocol {
public:
    ConsoleEcu(ConsoleOptions options, StreamLayout layout);

    void OnBytes(const std::string& bytes, long burst, SimClock::time_point when,
                 LineOutput& out) override;
    void OnTick(SimClock::time_point now, LineOutput& out) override;

    // Seed the memory before serving starts; afterwards use ReadMemory.
    EcuMemory& Memory() { return memory_; }
    std::vector<std::uint8_t> ReadMemory(std::uint32_t address, std::uint32_t count) const;
    // While serving, e.g. to move the throttle byte from a test.
    void WriteMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    // Every frame with a right checksum, answered or not, in order of arrival.
    std::vector<ReceivedFrame> Frames() const;
    // How many received frames begin with ':' and this letter.
    int FrameCount(char letter) const;
    int StreamFramesSent() const;
    bool Streaming() const;

    static constexpr std::uint32_t kCalibrationStart = 0x00010000;
    static constexpr std::uint32_t kCalibrationSize = 256;
    // Bytes 0-7 internal, 8-23 the trouble-code flags.
    static constexpr std::uint32_t kDiagnosticStart = 0x00020000;
    static constexpr std::uint32_t kDiagnosticSize = 24;
    // The first 56 bytes are written back by the workshop; the last 4 are the factory's.
    static constexpr std::uint32_t kEndOfLineStart = 0x00020800;
    static constexpr std::uint32_t kEndOfLineSize = 60;
    static constexpr std::uint32_t kEndOfLineWritable = 56;
    // Engine minutes, most significant byte first.
    static constexpr std::uint32_t kHourMeterStart = 0x00021810;
    static constexpr std::uint32_t kHourMeterSize = 4;

private:
    void Parse(LineOutput& out);
    void Handle(const std::string& frame, LineOutput& out);
    void Reply(std::string body, LineOutput& out);
    char letter_ = 0;
    void Drop(std::size_t count);
    std::string Password() const;
    bool Refused(char letter) const;
    void SeedWorkshop();
    void SweepThrottle();

    ConsoleOptions options_;
    StreamLayout layout_;
    EcuMemory memory_;

    std::string input_;
    std::vector<long> inputBurst_;
    std::vector<SimClock::time_point> inputTime_;

    int replies_ = 0;
    long replyBytes_ = 0;
    int consoleCodeQueries_ = 0;
    bool unlocked_ = false;
    bool streaming_ = false;
    bool stalled_ = false;
    int framesSent_ = 0;
    // Frames of the running stream.
    long streamFrames_ = 0;
    SimClock::time_point streamStart_{};
    SimClock::time_point nextFrame_{};
    SimClock::time_point created_ = SimClock::now();

    mutable std::mutex lock_;
    std::vector<ReceivedFrame> frames_;
};

} // namespace ecusim
