/*
 * Builds a frame's description from parallel arrays and decodes the hex digits of each frame into
 * it. The constructor puts the quantities in position order, and DecodeFrame relies on that order,
 * as it cuts the digits field by field with a running cursor. Decimals and shown flags are held in
 * vectors parallel to the quantities, so one index serves all three. The index accessors answer
 * null or 0 outside the range, while Show and Hide do nothing there.
 */
#include "console/live/PacchettoCons.h"

#include "console/link/LinkProtocol.h"

#include "platform/HexText.h"

#include <stdexcept>
#include <utility>

namespace console {

using namespace platform;

PacchettoCons::PacchettoCons(const std::vector<std::uint8_t>& typeCodes,
                             const std::vector<double>& raws, const std::vector<std::string>& names,
                             const std::vector<double>& mins, const std::vector<double>& maxs,
                             const std::vector<int>& positions, const std::vector<int>& decimals) {
    const std::size_t n = typeCodes.size();
    // Checked before any element is read, since the loops below index all seven arrays up to n.
    if (raws.size() != n || names.size() != n || mins.size() != n || maxs.size() != n ||
        positions.size() != n || decimals.size() != n)
        throw std::invalid_argument("PacchettoCons: description arrays of different lengths");

    quantities_.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        quantities_.push_back(
            std::make_unique<Variabile>(typeCodes[i], raws[i], names[i], mins[i], maxs[i]));
    // Positions are needed only while sorting and checking; afterwards the order of quantities_
    // stands for them.
    std::vector<int> pos = positions;
    decimals_ = decimals;

    // Selection sort, keeping quantities, positions and decimals together.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        std::size_t smallest = i;
        for (std::size_t j = i + 1; j < n; ++j)
            if (pos[j] < pos[smallest])
                smallest = j;
        if (smallest != i) {
            std::swap(quantities_[i], quantities_[smallest]);
            std::swap(pos[i], pos[smallest]);
            std::swap(decimals_[i], decimals_[smallest]);
        }
    }

    for (std::size_t i = 0; i < n; ++i)
        if (pos[i] == 0)
            throw EPacchettoCons(
                "EPacchettoCons: Posizione non ammessa; controllare il dispositivo.");
    // The sort has put equal positions side by side, so comparing neighbours finds every
    // duplicate: 3, 1, 3 becomes 1, 3, 3.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (pos[i] == pos[i + 1])
            throw EPacchettoCons(
                "EPacchettoCons: Due Campi con la stessa posizione; controllare il dispositivo.");

    for (const auto& q : quantities_)
        byteSize_ += Variabile::ByteWidth(q->TypeCode());
    // Filled after the sort because all flags start equal and need no swapping.
    shown_.assign(n, 1);
}

// Builds a new Variabile from each one, so the two packets own separate objects.
PacchettoCons::PacchettoCons(const PacchettoCons& other)
    : decimals_(other.decimals_), shown_(other.quantities_.size(), 1), byteSize_(other.byteSize_) {
    quantities_.reserve(other.quantities_.size());
    for (const auto& q : other.quantities_)
        quantities_.push_back(std::make_unique<Variabile>(*q));
}

Variabile* PacchettoCons::QuantityAt(int i) {
    return IsIndex(i) ? quantities_[static_cast<std::size_t>(i)].get() : nullptr;
}

const Variabile* PacchettoCons::QuantityAt(int i) const {
    return IsIndex(i) ? quantities_[static_cast<std::size_t>(i)].get() : nullptr;
}

int PacchettoCons::DecimalsAt(int i) const {
    return IsIndex(i) ? decimals_[static_cast<std::size_t>(i)] : 0;
}

std::uint8_t PacchettoCons::IsShown(int i) const {
    return IsIndex(i) ? shown_[static_cast<std::size_t>(i)] : 0;
}

void PacchettoCons::Show(int i) {
    if (IsIndex(i))
        shown_[static_cast<std::size_t>(i)] = 1;
}

void PacchettoCons::Hide(int i) {
    if (IsIndex(i))
        shown_[static_cast<std::size_t>(i)] = 0;
}

void PacchettoCons::DecodeFrame(std::string_view digits) {
    std::size_t cursor = 0;
    for (auto& q : quantities_) {
        const std::uint8_t type = q->TypeCode();
        // The quantities from here on keep the raw values they had.
        if (type == LinkProtocol::kTypeNone)
            return;
        // Two hex digits per byte: a two-byte quantity takes four characters.
        const std::size_t width = 2 * static_cast<std::size_t>(Variabile::ByteWidth(type));
        if (width == 0)
            continue;
        // substr throws when the start lies past the end, hence the test. A field cut off part-way
        // passes on the digits that are left.
        const std::string_view field =
            cursor < digits.size() ? digits.substr(cursor, width) : std::string_view();
        // Moves by the full width even when digits were missing, so later fields never read from
        // the wrong place.
        cursor += width;
        const std::uint32_t number = ReadHexText(field);
        switch (type) {
        case LinkProtocol::kTypeSigned8:
            // Narrowing to the field's own width first makes its top bit the sign: 0xFF becomes
            // -1, where a direct conversion would give 255.
            q->SetRaw(static_cast<std::int8_t>(static_cast<std::uint8_t>(number)));
            break;
        case LinkProtocol::kTypeSigned16:
            q->SetRaw(static_cast<std::int16_t>(static_cast<std::uint16_t>(number)));
            break;
        case LinkProtocol::kTypeSigned32:
            q->SetRaw(static_cast<std::int32_t>(number));
            break;
        default:
            // Types not listed above are taken as unsigned.
            q->SetRaw(number);
            break;
        }
    }
}

} // namespace console
