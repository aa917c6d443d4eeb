#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text that came from outside (an ECU's field, a record, a file) may carry control characters
// that a terminal, a spreadsheet or a log would act on. Shown, they are escaped instead.

// `text` with every control character (C0, DEL, C1) as "\xNN" and a backslash as "\\"; bytes that
// are not UTF-8 come out as "\xNN" too, so nothing unprintable passes and the original bytes can
// be told from the result.
std::string EscapeControls(std::string_view text);
// The same onto the end of `to`.
void AppendEscapedControls(std::string& to, std::string_view text);

// Whether `text` holds a control character (C0, DEL or a UTF-8 encoded C1).
bool HasControlCharacters(std::string_view text);

} // namespace platform
