#pragma once

#include "flasher/Record.h"

#include <string>
#include <vector>

// The lines of a text file: CR, LF and CR LF each end a line; a last line without an end
// counts. EFlashImage "Cannot open file "<path>"" when the file cannot be read.
std::vector<std::string> ReadProgramLines(const std::string& path);

// Every line parsed, in order.
std::vector<Record> ParseRecords(const std::vector<std::string>& lines);
