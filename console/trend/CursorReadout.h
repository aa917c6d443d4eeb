#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace console {

class TrendBuffer;

// The cursor's line of text: the time it stands at and every plotted value there.
class CursorReadout {
public:
    struct Entry {
        std::string name;
        std::string unit;
        double value; // NaN when the series has no value at that time
        int decimals; // negative: the value as it is (15 significant digits)
    };

    // "t = <time> s   <name> <value> <unit>   ..."; `timeLabel` stands in front of the time.
    static std::string Text(const std::string& timeLabel, double time,
                            const std::vector<Entry>& entries);
    // The frame of `buffer` whose values the cursor at time t shows, t counted from `edge`:
    // only frames up to `now`, and only where a line runs at t. buffer.Size() when none.
    static std::size_t Frame(const TrendBuffer& buffer, double edge, double now, double t);
};

} // namespace console
