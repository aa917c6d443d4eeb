/*
 * Finds the frame under the trend's cursor and writes its values as one line of text. Frame
 * answers with an index, or the buffer's size when there is none.
 */
#include "console/trend/CursorReadout.h"

#include "console/trend/Decimator.h"
#include "console/trend/TrendBuffer.h"
#include "platform/Convert.h"

#include <cmath>

namespace console {

using namespace platform;

namespace {

// A negative number of decimals means no fixed format.
std::string Number(double value, int decimals) {
    return decimals >= 0 ? FloatToStrF(value, FloatFormat::Fixed, 15, decimals) : FloatToStr(value);
}

} // namespace

std::string CursorReadout::Text(const std::string& timeLabel, double time,
                                const std::vector<Entry>& entries) {
    std::string text = timeLabel + " " + FloatToStrF(time, FloatFormat::Fixed, 15, 3);
    for (const Entry& entry : entries) {
        text += "   " + entry.name + " ";
        // A missing value shows as a dash, without its unit.
        if (std::isnan(entry.value)) {
            text += "-";
            continue;
        }
        text += Number(entry.value, entry.decimals);
        if (!entry.unit.empty())
            text += " " + entry.unit;
    }
    return text;
}

std::size_t CursorReadout::Frame(const TrendBuffer& buffer, double edge, double now, double t) {
    if (std::isnan(edge))
        return buffer.Size();
    auto time = [&buffer, edge](std::size_t i) { return buffer.Time(i) - edge; };
    auto startsRun = [&buffer](std::size_t i) { return buffer.StartsRun(i); };
    // Times count from the edge; the extra 1e-9 keeps a frame lying exactly at now despite
    // rounding.
    const std::size_t drawn = Decimator::LowerBound(time, 0, buffer.Size(), now - edge + 1e-9);
    const std::size_t at = Decimator::OnLine(time, startsRun, 0, drawn, t);
    // With 80 of 100 frames drawn, a miss comes back as 80 and becomes 100.
    return at < drawn ? at : buffer.Size();
}

} // namespace console
