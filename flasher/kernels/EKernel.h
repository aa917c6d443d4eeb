#pragma once

#include "platform/Exception.h"

namespace flasher {

// Raised for a CPU code that has no kernel, and for a kernel file or folder that cannot serve.
class EKernel : public platform::Exception {
public:
    using platform::Exception::Exception;
};

} // namespace flasher
