#pragma once

#include "flasher/ProgramLines.h"
#include "flasher/Record.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace flasher {

// Hands every line of the file to `line`, in order: CR, LF and CR LF each end a line; a last
// line without an end counts (LineSplitter). A UTF-8 byte-order mark before the first line is
// dropped, and a DOS end of file (0x1A) ends the text: EFlashImage "File "<path>", line N: more
// follows the DOS end of file (0x1A)" when anything but line ends does. The file is read in pieces,
// so memory follows the longest line, not the file. False when the file holds more than `limit`
// bytes: at once by its size, or as soon as more came (a file that grows while it is read).
// EFlashImage "Cannot open file "<path>": <the system's reason>" (or "Cannot read file ...")
// when the file cannot be read, and "File "<path>" is a FIFO, not a regular file" (a character
// device, a block device, a socket) at once, without waiting for a writer or a device.
bool ForEachProgramLine(const std::string& path, std::uintmax_t limit,
                        const std::function<void(std::string_view)>& line);

// Every line of the file, as the lines above.
std::vector<std::string> ReadProgramLines(const std::string& path);

// Every line parsed, in order.
std::vector<Record> ParseRecords(const std::vector<std::string>& lines);

// The data records of the lines, in order. The image builder skips every other kind, so they
// are not kept.
std::vector<Record> ParseDataRecords(const ProgramLines& lines);

} // namespace flasher
