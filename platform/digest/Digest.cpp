/*
 * Computes SHA-256 through Qt, as hex text, and CRC-32 through zlib, as a number.
 */
#include "platform/digest/Digest.h"

#include <QCryptographicHash>
#include <QFile>

#include <zlib.h>

#include <algorithm>

namespace platform {

std::string Sha256Hex(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string Sha256HexOfFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end. An empty file still yields 64 digits, so an empty
    // result means failure.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    // With Z_NULL zlib returns its starting value, 0, which is also the result for no bytes.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call.
    constexpr std::size_t kPiece = 1u << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        // The running crc joins the pieces: 2.5 GiB goes in as 1, 1 and 0.5 GiB.
        const std::size_t n = std::min(kPiece, bytes.size() - at);
        crc = ::crc32(crc, bytes.data() + at, static_cast<uInt>(n));
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace platform
