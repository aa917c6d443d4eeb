#pragma once

#include <cstdint>

namespace console {

// The console link's bytes, shared by the console and by the stand-in ECU.
namespace LinkProtocol {

// Every frame starts with this byte; the last byte of a frame is its checksum.
inline constexpr char kFrameStart = ':';

// Command letters: the byte after kFrameStart.
inline constexpr char kPresenceCommand = '?';
inline constexpr char kCalibrationCodeCommand = 'D';
inline constexpr char kConsoleCodeCommand = 'Q';
inline constexpr char kCodeVCommand = 'V';
inline constexpr char kPasswordAddressCommand = 'G';
inline constexpr char kStreamStartCommand = 'T';
inline constexpr char kReadBlockCommand = 'R';
inline constexpr char kPasswordCommand = 'S';
inline constexpr char kWriteBlockCommand = 'W';

// Presence check; the ECU answers with kAck and its checksum.
inline constexpr char kPresence[] = ":?y";
inline constexpr int kPresenceLength = 3;
// Starts the data stream; answered with kAck, then frames follow until the next presence check.
inline constexpr char kStreamStart[] = ":T0000000008v";
// The code queries and the password-address query, each with its checksum.
inline constexpr char kCalibrationCodeQuery[] = ":D0000000008f";
inline constexpr char kConsoleCodeQuery[] = ":Q0000000008s";
inline constexpr char kCodeVQuery[] = ":V0000000008x";
inline constexpr char kPasswordAddressQuery[] = ":G0000000008i";
// ':', the letter, 10 characters of arguments, the checksum.
inline constexpr int kCommandFrameLength = 13;

// Block read and write: 8 hex digits of address, 2 of count, then (write) 2 per data byte.
inline constexpr int kAddressDigits = 8;
inline constexpr int kCountDigits = 2;
inline constexpr int kMaxBlockCount = 127;
// The password frame: ':' 'S', the 8 password characters, this argument, the checksum.
inline constexpr int kPasswordLength = 8;
inline constexpr char kPasswordArgument[] = "08";
// The password is written as 4 data bytes, here when the ECU does not say where.
inline constexpr char kPasswordWriteCount[] = "04";
inline constexpr char kDefaultPasswordAddress[] = "0002FFFC";

// The 4 bytes that open a positive answer, and a refusal.
inline constexpr char kAck[] = ":OK!";
inline constexpr char kRefusal[] = ":NO!";
// The answer to a read of protected data, before its checksum.
inline constexpr char kPasswordRequest[] = ":PAS";
inline constexpr int kReplyHeadLength = 4;
// kAck plus its checksum: the whole answer to a presence check or a stream start.
inline constexpr int kAckReplyLength = 5;
// kAck, the 8 characters of a code or address, the checksum.
inline constexpr int kValueReplyLength = 13;
inline constexpr int kValueLength = 8;

// Type codes of a stream quantity, as the device file gives them: unsigned and signed 8, 16
// and 32-bit integers, and "none", which ends the frame. Every other code is undefined.
inline constexpr std::uint8_t kTypeUnsigned8 = 0;
inline constexpr std::uint8_t kTypeUnsigned16 = 1;
inline constexpr std::uint8_t kTypeUnsigned32 = 2;
inline constexpr std::uint8_t kTypeSigned8 = 3;
inline constexpr std::uint8_t kTypeSigned16 = 4;
inline constexpr std::uint8_t kTypeSigned32 = 5;
inline constexpr std::uint8_t kTypeNone = 6;

} // namespace LinkProtocol

} // namespace console
