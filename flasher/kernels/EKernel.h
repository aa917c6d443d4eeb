#pragma once

#include "platform/Exception.h"

namespace flasher {

// Raised for a CPU code that has no kernel.
class EKernel : public platform::Exception {
public:
    using platform::Exception::Exception;
};

} // namespace flasher
