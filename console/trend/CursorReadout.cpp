/*
 * Joins the time, fixed to three decimals, and one piece per entry into a single line, keeping the
 * entries in the order given.
 */
#include "console/trend/CursorReadout.h"

#include "platform/Convert.h"

#include <cmath>

namespace console {

using namespace platform;

namespace {

std::string Number(double value, int decimals) {
    return decimals >= 0 ? FloatToStrF(value, FloatFormat::Fixed, 15, decimals) : FloatToStr(value);
}

} // namespace

std::string CursorReadout::Text(const std::string& timeLabel, double time,
                                const std::vector<Entry>& entries) {
    std::string text = timeLabel + " " + FloatToStrF(time, FloatFormat::Fixed, 15, 3);
    for (const Entry& entry : entries) {
        text += "   " + entry.name + " ";
        // NaN is tested before formatting: a gap becomes a dash and skips the unit, which would
        // mean nothing without a value.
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

} // namespace console
