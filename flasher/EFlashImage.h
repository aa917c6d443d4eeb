#pragma once

#include "platform/Exception.h"

namespace flasher {

// Errors of the image reader: an index outside a record or the blocks, an unreadable file.
class EFlashImage : public Exception {
public:
    using Exception::Exception;
};

} // namespace flasher
