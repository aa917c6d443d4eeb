#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ecusim {

// One quantity of the ECU's data stream: its type code and its place in the frame.
struct StreamField {
    std::string name;
    int typeCode = 0;
    int position = 0;
};

// The fields of the stream's data frames in frame order, with values that move smoothly
// through each type's range, so a display shows a live engine.
class StreamLayout {
public:
    // A few quantities a small engine would stream.
    static StreamLayout BuiltIn();

    // Keeps the fields in ascending order of position.
    void Add(StreamField field);
    const std::vector<StreamField>& Fields() const { return fields_; }
    int ByteSize() const;
    // The hex digits of one frame (no ':' and no checksum) at a time in seconds.
    std::string FrameDigits(double seconds) const;
    // The hex digits of one frame carrying one raw value per field, in frame order; a signed
    // type's value goes out in two's complement, a type of no width adds nothing.
    std::string EncodeFrame(const std::vector<std::int64_t>& raws) const;

private:
    std::vector<StreamField> fields_;
};

} // namespace ecusim
