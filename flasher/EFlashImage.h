#pragma once

#include "platform/Exception.h"

namespace flasher {

// Errors of the image reader: an index outside a record or the blocks, an unreadable file.
class EFlashImage : public platform::Exception {
public:
    using platform::Exception::Exception;
};

} // namespace flasher
