#pragma once

#include <string>

namespace console {

class PacchettoCons;

// Quantity i's engineering value as the viewer and the data logger write it: fixed notation,
// precision 10, the quantity's decimals.
std::string ValueText(const PacchettoCons& packet, int i);
// The same text appended to `out`.
void AppendValueText(const PacchettoCons& packet, int i, std::string& out);

// The number ValueText shows, for outputs that carry numbers rather than texts; NaN when the
// value shows as no number.
double ShownValue(const PacchettoCons& packet, int i);

// The longest text quantity i can come out as anywhere between its min and max, for sizing a
// place that must show every value whole.
std::string WidestValueText(const PacchettoCons& packet, int i);

} // namespace console
