/*
 * Turns the simulator's command line into the ConsoleOptions value that ConsoleEcu is built from.
 * Parse walks the options in the order given, checks values with small helpers that either return
 * a usable result or throw std::invalid_argument with the option's name in the message, and stores
 * the results; the first bad value ends it, so no half-filled options come back. Single settings
 * are overwritten by a later option, while fault letters, read-only ranges and memory patches add
 * up. The option table, the branches in Parse and the help text have to be kept in step by hand.
 */
#include "tools/ecusim/ConsoleOptions.h"

#include "platform/cli/CommandLine.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ecusim {

using namespace platform;

namespace {

// Capitals only, as in the console frames: ConsoleEcu compares the password with text it writes in
// capitals, and its Nibble gives -1 for 'a'. Eight digits end at FFFFFFFF, so what passes here
// fits 32 bits and std::stoul can't fail on it.
bool IsHex8(const std::string& text) {
    if (text.size() != 8)
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F'))
            return false;
    return true;
}

// The whole text must be used, so "12x" fails with used = 2 against a size of 3, and "-5" fails
// for being negative. Zero passes, which for the fault counters means off.
int Count(const std::string& option, const std::string& value) {
    std::size_t used = 0;
    // The -1 catches an empty text: std::stoi throws, used and the size are both 0, and n < 0
    // alone turns it down.
    int n = -1;
    try {
        n = std::stoi(value, &used);
    } catch (const std::exception&) {
        // Text without a number and numbers too big for an int both land here; 3000000000 leaves
        // used at 0 against a size of 10.
        used = 0;
    }
    if (used != value.size() || n < 0)
        throw std::invalid_argument(option + " needs a whole number, not '" + value + "'");
    return n;
}

std::uint32_t Address(const std::string& option, const std::string& text) {
    if (!IsHex8(text))
        throw std::invalid_argument(option + " needs an address of 8 hex digits 0-9, A-F, not '" +
                                    text + "'");
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// "ADDRESS=HEXBYTES" or, from a memory file, "ADDRESS HEXBYTES".
MemoryPatch Patch(const std::string& option, const std::string& address, const std::string& hex) {
    MemoryPatch patch;
    patch.address = Address(option, address);
    if (hex.empty() || hex.size() % 2 != 0)
        throw std::invalid_argument(option + " needs pairs of hex digits, not '" + hex + "'");
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        // Checked before std::stoul, which would take "+5" or " 5" as 5 and stop at the bad digit
        // of "5G" without an error. Lower case is accepted here, unlike in the address: "3D0a"
        // gives the bytes 3D and 0A.
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1])))
            throw std::invalid_argument(option + " needs pairs of hex digits, not '" + hex + "'");
        patch.bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return patch;
}

// Gives the patches in file order, which is the order ConsoleEcu writes them in, so a later line
// wins where two overlap. One bad line throws and discards the patches of the whole file.
std::vector<MemoryPatch> ReadMemoryFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::invalid_argument("--memory: cannot read " + path);
    std::vector<MemoryPatch> patches;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in a message is the one an editor
        // shows.
        ++number;
        // Cut before splitting, so a comment may follow the bytes directly: "00020008 3D#flag"
        // leaves two words.
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string address;
        std::string hex;
        std::string rest;
        if (!(words >> address))
            continue;
        // A missing second word leaves hex empty, which Patch rejects; the third extraction
        // catches bytes written with spaces, such as "00020008 3D 01", instead of dropping the
        // rest.
        words >> hex;
        if (words >> rest)
            throw std::invalid_argument("--memory: " + path + " line " + std::to_string(number) +
                                        ": ADDRESS HEXBYTES expected");
        patches.push_back(
            Patch("--memory: " + path + " line " + std::to_string(number), address, hex));
    }
    return patches;
}

std::string Refusal(const std::string& argument) {
    return "unknown option " + argument;
}

// Built on the first call and shared by AsksForHelp and Parse, so both go by one table. Entries
// with true are the ones whose value Parse reads; the switches go without. A new option also needs
// a branch in Parse: the chain there has no final else, so an entry without one would be ignored
// silently.
const CommandLine& Line() {
    static const CommandLine line({{"help", false, "h"},
                                   {"calibration", true},
                                   {"device", true},
                                   {"codes", true},
                                   {"password", true},
                                   {"password-address", true},
                                   {"link", true},
                                   {"log", true},
                                   {"baud-pace", true},
                                   {"frame-interval", true},
                                   {"values-by-frame"},
                                   {"bad-checksum-every", true},
                                   {"bad-checksum-for", true},
                                   {"bad-frame-every", true},
                                   {"lower-case"},
                                   {"lower-digits"},
                                   {"drop-every", true},
                                   {"stall-after", true},
                                   {"no-answer", true},
                                   {"wrong-code-at", true},
                                   {"close-after", true},
                                   {"stale-byte", true},
                                   {"nak-for", true},
                                   {"mute-after", true},
                                   {"frame-noise-every", true},
                                   {"read-only", true},
                                   {"poke", true},
                                   {"memory", true},
                                   {"throttle-address", true},
                                   {"throttle-sweep"}},
                                  Refusal);
    return line;
}

} // namespace

bool ConsoleOptions::AsksForHelp(const std::vector<std::string>& args) {
    return Line().Read(args).Has("--help");
}

ConsoleOptions ConsoleOptions::Parse(const std::vector<std::string>& args) {
    ConsoleOptions options;
    // --help is answered before a run is parsed.
    for (const auto& [option, value] : Line().Options(args)) {
        if (option == "--calibration") {
            // The list replaces the default blocks, and a repeated --calibration replaces the
            // earlier list.
            options.calibrationBlocks.clear();
            const std::string& list = value;
            std::size_t at = list.find(',');
            // Without a comma at is npos, so substr takes the whole text as the size and the
            // missing addresses are reported after the loop.
            options.calibrationBlockSize =
                static_cast<std::uint32_t>(Count(option, list.substr(0, at)));
            while (at != std::string::npos) {
                // at stays on the comma before the address. In "256,00010000,00010100" it is 3,
                // then 12: the first address is substr(4, 8), and for the last one end is npos,
                // which gives a length that substr cuts to the rest. A trailing comma gives an
                // empty address, which fails the check.
                const std::size_t end = list.find(',', at + 1);
                const std::string address = list.substr(at + 1, end - at - 1);
                if (!IsHex8(address))
                    throw std::invalid_argument("--calibration needs SIZE,HEX8[,HEX8...]");
                options.calibrationBlocks.push_back(
                    static_cast<std::uint32_t>(std::stoul(address, nullptr, 16)));
                at = end;
            }
            if (options.calibrationBlocks.empty())
                throw std::invalid_argument("--calibration needs SIZE,HEX8[,HEX8...]");
        } else if (option == "--device") {
            options.devicePath = value;
        } else if (option == "--codes") {
            const std::string& codes = value;
            const auto first = codes.find(',');
            const auto second = first == std::string::npos ? first : codes.find(',', first + 1);
            // Exactly two commas are wanted, so a code can't contain one. In
            // "CAL00001,CNS00001,VER00001" they stand at 8 and 17, which makes the second code
            // substr(9, 8).
            if (second == std::string::npos || codes.find(',', second + 1) != std::string::npos)
                throw std::invalid_argument("--codes needs CAL,CONSOLE,V");
            options.calibrationCode = codes.substr(0, first);
            options.consoleCode = codes.substr(first + 1, second - first - 1);
            options.codeV = codes.substr(second + 1);
            for (const auto* code :
                 {&options.calibrationCode, &options.consoleCode, &options.codeV})
                if (code->size() != 8)
                    throw std::invalid_argument("--codes: every code has 8 characters");
            // Recorded apart from the codes, since given codes that equal the defaults would
            // otherwise look like none given.
            options.codesGiven = true;
        } else if (option == "--password") {
            options.password = value;
            if (!IsHex8(options.password))
                throw std::invalid_argument("--password needs 8 hex digits 0-9, A-F");
        } else if (option == "--password-address") {
            const std::string& text = value;
            if (!IsHex8(text))
                throw std::invalid_argument("--password-address needs 8 hex digits 0-9, A-F");
            options.passwordAddress = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
        } else if (option == "--link") {
            options.linkPath = value;
        } else if (option == "--log") {
            options.logPath = value;
        } else if (option == "--baud-pace") {
            options.paceRate = Count(option, value);
        } else if (option == "--frame-interval") {
            options.frameIntervalMs = Count(option, value);
        } else if (option == "--bad-checksum-every") {
            options.faults.badChecksumEvery = Count(option, value);
        } else if (option == "--bad-checksum-for") {
            // Appended, so letters may come in one option or several: T and then W have the same
            // effect as TW. --no-answer and --nak-for work alike.
            options.faults.badChecksumFor += value;
        } else if (option == "--bad-frame-every") {
            options.faults.badFrameEvery = Count(option, value);
        } else if (option == "--lower-case") {
            options.faults.lowerCase = true;
        } else if (option == "--lower-digits") {
            options.faults.lowerDigits = true;
        } else if (option == "--drop-every") {
            options.faults.dropEvery = Count(option, value);
        } else if (option == "--stall-after") {
            options.faults.stallAfter = Count(option, value);
        } else if (option == "--no-answer") {
            options.faults.noAnswer += value;
        } else if (option == "--wrong-code-at") {
            options.faults.wrongCodeAt = Count(option, value);
        } else if (option == "--close-after") {
            options.faults.closeAfter = Count(option, value);
        } else if (option == "--stale-byte") {
            options.faults.staleByteAt = Count(option, value);
        } else if (option == "--nak-for") {
            options.faults.nakFor += value;
        } else if (option == "--mute-after") {
            options.faults.muteAfter = Count(option, value);
        } else if (option == "--frame-noise-every") {
            options.faults.frameNoiseEvery = Count(option, value);
        } else if (option == "--values-by-frame") {
            options.valuesByFrame = true;
        } else if (option == "--read-only") {
            // Without a comma substr(0, npos) is the whole value and one byte is meant: "00020810"
            // gives 1, "00020810,4" gives 4. A second comma ends up in the count text, which Count
            // rejects because it must use all of it.
            const auto comma = value.find(',');
            const std::uint32_t address = Address(option, value.substr(0, comma));
            const int count =
                comma == std::string::npos ? 1 : Count(option, value.substr(comma + 1));
            options.faults.readOnly.emplace_back(address, static_cast<std::uint32_t>(count));
        } else if (option == "--poke") {
            const std::string& text = value;
            // Splits at the first '='; a second one would land in the hex part and fail in Patch,
            // as would nothing after the sign.
            const auto equals = text.find('=');
            if (equals == std::string::npos)
                throw std::invalid_argument("--poke needs ADDRESS=HEXBYTES");
            options.memory.push_back(
                Patch(option, text.substr(0, equals), text.substr(equals + 1)));
        } else if (option == "--memory") {
            // Added behind the patches already there, so --poke and --memory keep their order on
            // the command line and the later one wins in ConsoleEcu's constructor. The vector is a
            // temporary of this loop, so its patches can be moved from.
            for (auto& patch : ReadMemoryFile(value))
                options.memory.push_back(std::move(patch));
        } else if (option == "--throttle-address") {
            options.throttleAddress = Address(option, value);
        } else if (option == "--throttle-sweep") {
            options.throttleSweep = true;
        }
    }
    return options;
}

// The defaults and addresses quoted in this text are typed by hand, not taken from ConsoleOptions
// or ConsoleEcu, so a change to a default, an address or an option has to be repeated here. In the
// raw string each line break and space is part of the output.
std::string ConsoleOptions::Help() {
    return R"(Usage: ecusim console [options]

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
  --log FILE               append every read burst and every write of the line to FILE, a
                           line each: milliseconds, then "<" and the bytes the ECU received
                           or ">" and the bytes it sent, in hex (the password of S included)
  --baud-pace RATE         send no faster than RATE baud (10 bits per byte)
  --frame-interval MS      pause between stream frames (default 20; 0: back to back)
  --values-by-frame        the n-th frame of a stream carries the values of n frame intervals
                           after its start, however late it goes out: every stream carries
                           the same frames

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
  --read-only HEX8[,N]     a W leaves the N bytes (default 1) at HEX8 as they are, but is
                           acknowledged all the same (repeatable)

Workshop memory (set before serving; later options win):
  --poke ADDRESS=HEX       put the bytes HEX (pairs of hex digits) at ADDRESS (8 hex digits);
                           repeatable; e.g. --poke 00020008=3D makes the first flag byte
                           report P0105, P0118, P0119, P0122 and P0123
  --memory FILE            the same from a file: one "ADDRESS HEXBYTES" a line, '#' comments
  --throttle-address HEX8  where the throttle sensor's raw byte is read (default 00020A10,
                           the code 9 row of the sample device file)
  --throttle-sweep         the throttle byte moves between closed and open, about 4 s a way

  --calibration SIZE,HEX8[,HEX8...]
                           calibration blocks of SIZE bytes at these addresses (default
                           256,00010000,00010100, the sample descriptor's blocks)

Memory: the protected calibration blocks (readable after S; the D code CAL00001 names the
sample descriptor GEN_CAL00001$01.DGN that describes them) and the
password at the password address; the diagnostic block at 00020000 (24 bytes; flags in
bytes 8-23, a few set; writing the one byte 00 at 00020000 clears them), the end-of-line
block at 00020800 (60 bytes, the last 4 not writable), the hour meter at 00021810 (4 bytes,
minutes) and the throttle byte; other addresses read as FF until written with W.
)";
}

} // namespace ecusim
