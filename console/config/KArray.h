#pragma once

#include "console/config/KStack.h"

#include <limits>
#include <new>

namespace console {

// Raised by SetStep.
class EKArray : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// A stack whose Push grows the capacity by the step instead of failing.
template <typename T> class KArray : public KStack<T> {
public:
    KArray() = default;
    KArray(unsigned capacity, unsigned step) : KStack<T>(capacity), step_(step) {
        // A zero step would let a push on a full array write past its end.
        if (step == 0)
            throw EKArray("SetStep");
    }

    void Push(const T& value) {
        if (this->count_ == this->capacity_) {
            // The value may live in this array: keep a copy across the reallocation.
            T copy(value);
            Grow();
            this->elements_[this->count_] = std::move(copy);
        } else {
            this->elements_[this->count_] = value;
        }
        ++this->count_;
    }
    // Raises the capacity to exactly n; never shrinks.
    void SetSize(unsigned n) {
        if (n > this->capacity_)
            this->Reallocate(n);
    }
    void SetStep(unsigned n) {
        if (n == 0)
            throw EKArray("SetStep");
        step_ = n;
    }
    unsigned Step() const { return step_; }

protected:
    void Grow() {
        if (this->capacity_ > std::numeric_limits<unsigned>::max() - step_)
            throw std::bad_alloc();
        this->Reallocate(this->capacity_ + step_);
    }

    unsigned step_ = 5;
};

} // namespace console
