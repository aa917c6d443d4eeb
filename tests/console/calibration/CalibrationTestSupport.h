#pragma once

#include "tests/support/Raised.h"

#include "console/calibration/Tabella.h"
#include "console/config/KArray.h"
#include "console/messages/MessageList.h"

#include <exception>
#include <functional>
#include <initializer_list>
#include <string>
#include <typeinfo>
#include <vector>

using namespace console;
using namespace platform;

// Message n reads "#n", so that a box shows which numbers it was made of.
inline MessageList NumberedMessages() {
    MessageList list;
    for (int n = 0; n < 240; ++n)
        list.Add("#" + std::to_string(n));
    return list;
}

inline KArray<unsigned> Addresses(std::initializer_list<unsigned> list) {
    KArray<unsigned> addresses;
    for (const unsigned a : list)
        addresses.Push(a);
    return addresses;
}

// A set of `count` blocks of `size` bytes at 0x1000, 0x2000, ...
inline Tabella MakeSet(unsigned size, unsigned count = 1, const std::string& code = "TESTCODE") {
    KArray<unsigned> addresses;
    for (unsigned i = 0; i < count; ++i)
        addresses.Push(0x1000 * (i + 1));
    return Tabella(size, addresses, count, code);
}

// Each byte goes in as a one-byte word at the next position, so neither byte order nor scaling
// plays a part.
inline void Poke(Tabella& set, int position, std::initializer_list<std::uint8_t> bytes) {
    for (const auto b : bytes)
        set.WriteWord(1, position++, b, false);
}

// What the progress window of a transfer was told, in order.
class RecordingProgress : public TransferObserver {
public:
    void Open(const std::string& caption, unsigned maximum) override {
        events.push_back("open " + caption + " max " + std::to_string(maximum));
    }
    void SetCaption(const std::string& caption) override { events.push_back(caption); }
    void SetPosition(unsigned position) override {
        events.push_back("at " + std::to_string(position));
    }
    void Close() override { events.push_back("close"); }

    std::vector<std::string> events;
};

// Copies the half-open range from .. from + count of the current block; it must lie inside the
// block.
inline std::vector<std::uint8_t> Bytes(const Tabella& set, unsigned from, unsigned count) {
    const auto& image = set.BlockImage(set.GetBlock());
    return {image.begin() + from, image.begin() + from + count};
}
