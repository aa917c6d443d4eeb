#include "tools/ecusim/ConsoleOptions.h"

#include <cctype>
#include <stdexcept>

namespace {

bool IsHex8(const std::string& text) {
    if (text.size() != 8)
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F'))
            return false;
    return true;
}

int Count(const std::string& option, const std::string& value) {
    std::size_t used = 0;
    int n = -1;
    try {
        n = std::stoi(value, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != value.size() || n < 0)
        throw std::invalid_argument(option + " needs a whole number, not '" + value + "'");
    return n;
}

} // namespace

ConsoleOptions ConsoleOptions::Parse(const std::vector<std::string>& args) {
    ConsoleOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(option + " needs a value");
            return args[++i];
        };
        if (option == "--device") {
            options.devicePath = value();
        } else if (option == "--codes") {
            const std::string& codes = value();
            const auto first = codes.find(',');
            const auto second = first == std::string::npos ? first : codes.find(',', first + 1);
            if (second == std::string::npos || codes.find(',', second + 1) != std::string::npos)
                throw std::invalid_argument("--codes needs CAL,CONSOLE,V");
            options.calibrationCode = codes.substr(0, first);
            options.consoleCode = codes.substr(first + 1, second - first - 1);
            options.codeV = codes.substr(second + 1);
            for (const auto* code :
                 {&options.calibrationCode, &options.consoleCode, &options.codeV})
                if (code->size() != 8)
                    throw std::invalid_argument("--codes: every code has 8 characters");
            options.codesGiven = true;
        } else if (option == "--password") {
            options.password = value();
            if (!IsHex8(options.password))
                throw std::invalid_argument("--password needs 8 hex digits 0-9, A-F");
        } else if (option == "--password-address") {
            const std::string& text = value();
            if (!IsHex8(text))
                throw std::invalid_argument("--password-address needs 8 hex digits 0-9, A-F");
            options.passwordAddress = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
        } else if (option == "--link") {
            options.linkPath = value();
        } else if (option == "--baud-pace") {
            options.paceRate = Count(option, value());
        } else if (option == "--frame-interval") {
            options.frameIntervalMs = Count(option, value());
        } else if (option == "--bad-checksum-every") {
            options.faults.badChecksumEvery = Count(option, value());
        } else if (option == "--bad-checksum-for") {
            options.faults.badChecksumFor += value();
        } else if (option == "--bad-frame-every") {
            options.faults.badFrameEvery = Count(option, value());
        } else if (option == "--lower-case") {
            options.faults.lowerCase = true;
        } else if (option == "--lower-digits") {
            options.faults.lowerDigits = true;
        } else if (option == "--drop-every") {
            options.faults.dropEvery = Count(option, value());
        } else if (option == "--stall-after") {
            options.faults.stallAfter = Count(option, value());
        } else if (option == "--no-answer") {
            options.faults.noAnswer += value();
        } else if (option == "--wrong-code-at") {
            options.faults.wrongCodeAt = Count(option, value());
        } else if (option == "--close-after") {
            options.faults.closeAfter = Count(option, value());
        } else if (option == "--stale-byte") {
            options.faults.staleByteAt = Count(option, value());
        } else if (option == "--nak-for") {
            options.faults.nakFor += value();
        } else if (option == "--mute-after") {
            options.faults.muteAfter = Count(option, value());
        } else if (option == "--frame-noise-every") {
            options.faults.frameNoiseEvery = Count(option, value());
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    return options;
}

std::string ConsoleOptions::Help() {
    return R"(usage: ecusim console [options]

Serves the console protocol on a new pseudo-terminal. Prints "ready <slave path>" when it
serves and runs until it is killed or its standard input closes.

  --device FILE            stream the packet that console device file describes; without
                           --codes the console code is the one in the file's name
                           (CNS_<code>$<suffix>.DCN)
  --codes CAL,CONSOLE,V    the answers to D, Q and V, 8 characters each
                           (default CAL00001,CNS00001,VER00001)
  --password HEX8          the password S must present (default 1A2B3C4D)
  --password-address HEX8  where the password is kept, the answer to G (default 0002FFF0)
  --link PATH              also make PATH a symbolic link to the slave
  --baud-pace RATE         send no faster than RATE baud (10 bits per byte)
  --frame-interval MS      pause between stream frames (default 20; 0: back to back)

Faults (off unless given):
  --bad-checksum-every K   every K-th reply has its checksum off by one
  --bad-checksum-for LETTERS
                           replies to these command letters have their checksum off by one
  --bad-frame-every K      every K-th stream frame has its checksum off by one
  --lower-case             replies in lower case (":ok!"), checksums made to match
  --lower-digits           only the hex digits of value and data replies in lower case
  --drop-every K           leave out every K-th byte of the replies
  --stall-after N          stop streaming after N frames; commands are still answered
  --no-answer LETTERS      give no answer to these command letters (e.g. G or ?)
  --wrong-code-at N        the N-th console code query (Q) answers a different code
  --close-after N          hang the line up after N stream frames
  --stale-byte N           send one stray byte before the N-th reply
  --nak-for LETTERS        answer these command letters with ":NO!" (right checksum); a
                           refused T starts no stream
  --mute-after N           answer no command after the N-th reply; a running stream goes on
  --frame-noise-every K    send a few bytes other than ':' before every K-th stream frame

Memory: a protected calibration area at 00010000 (256 bytes, readable after S) and the
password at the password address; other addresses read as FF until written with W.
)";
}
