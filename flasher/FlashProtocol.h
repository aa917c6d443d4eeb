#pragma once

#include <cstdint>

namespace flasher {

// The bytes of the boot mode and of the boot kernel, shared by the programmer and by the
// stand-in ECU.
namespace FlashProtocol {

// The boot mode always talks at this rate; the kernel at its own.
inline constexpr int kBootRate = 9600;

// Bit-rate matching: kSync until the boot mode answers kSync, then kSyncConfirm answered by
// kSyncConfirmed.
inline constexpr std::uint8_t kSync = 0x00;
inline constexpr std::uint8_t kSyncConfirm = 0x55;
inline constexpr std::uint8_t kSyncConfirmed = 0xAA;

// The kernel's reports, each repeated until the programmer gives its answer.
inline constexpr std::uint8_t kKernelStarted = 0x01;
inline constexpr std::uint8_t kKernelStartedAnswer = 0x02;
// Followed by the sector number.
inline constexpr std::uint8_t kSectorErased = 0x04;
inline constexpr std::uint8_t kSectorErasedAnswer = 0x08;
inline constexpr std::uint8_t kSectorEraseError = 0x05;
inline constexpr std::uint8_t kSectorEraseErrorAnswer = 0x07;
inline constexpr std::uint8_t kEraseEnd = 0x04;
inline constexpr std::uint8_t kEraseEndAnswer = 0x06;

// Block programming: the request, answered kWriteReady; then the block frame of 4 address
// bytes (most significant first), the data and a checksum of the request, address and data.
inline constexpr std::uint8_t kWriteRequest[2] = {'P', 0x25};
inline constexpr std::uint8_t kWriteReady = 'K';
inline constexpr int kBlockAddressBytes = 4;
inline constexpr int kBlockDataBytes = 32;
inline constexpr int kBlockFrameLength = kBlockAddressBytes + kBlockDataBytes + 1;
// Any number of kReport kReportCount n triples (n a signed count), then one verdict.
inline constexpr std::uint8_t kReport = 'N';
inline constexpr std::uint8_t kReportCount = 'T';
inline constexpr std::uint8_t kBlockWritten = 0xF0;
inline constexpr std::uint8_t kBlockRefused = 0xF1;
inline constexpr std::uint8_t kBlockChecksumRefused = 'C';
// Followed by kRefusalDetailLength more bytes.
inline constexpr std::uint8_t kBlockRefusedWithDetail = 0xF2;
inline constexpr int kRefusalDetailLength = 4;

// The end of programming, answered kEndAnswer.
inline constexpr std::uint8_t kEndRequest[2] = {'E', 0xFF};
inline constexpr std::uint8_t kEndAnswer = 'E';

} // namespace FlashProtocol

} // namespace flasher
