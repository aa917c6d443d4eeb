#pragma once

#include "platform/Exception.h"

namespace flasher {

// Raised for a CPU code that has no kernel.
class EKernel : public Exception {
public:
    using Exception::Exception;
};

} // namespace flasher
