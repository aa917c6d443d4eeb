#pragma once

// The console link's bytes, shared by the console and by the stand-in ECU.
namespace LinkProtocol {

// Every frame starts with this byte; the last byte of a frame is its checksum.
inline constexpr char kFrameStart = ':';
// Presence check; the ECU answers with kAck and its checksum.
inline constexpr char kPresence[] = ":?y";
// Starts the data stream; answered with kAck, then frames follow until the next presence check.
inline constexpr char kStreamStart[] = ":T0000000008v";
// The 4 bytes that open a positive answer, and a refusal.
inline constexpr char kAck[] = ":OK!";
inline constexpr char kRefusal[] = ":NO!";
// kAck plus its checksum: the whole answer to a presence check or a stream start.
inline constexpr int kAckReplyLength = 5;

} // namespace LinkProtocol
