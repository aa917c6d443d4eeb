#pragma once

#include "platform/Exception.h"

#include <memory>
#include <utility>

namespace console {

// Misuse and index errors of every KStack-based container.
class EKStack : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// Fixed-capacity stack; every slot holds a constructed T, slots at or above the count are stale.
template <typename T> class KStack {
public:
    // Placeholder slots of nested containers start without storage.
    KStack() = default;
    explicit KStack(unsigned capacity)
        : elements_(capacity ? std::make_unique<T[]>(capacity) : nullptr), capacity_(capacity) {}
    KStack(const KStack& other)
        : elements_(other.capacity_ ? std::make_unique<T[]>(other.capacity_) : nullptr),
          capacity_(other.capacity_), count_(other.count_) {
        for (unsigned i = 0; i < count_; ++i)
            elements_[i] = other.elements_[i];
    }
    // Moving lets reallocations of nested containers hand over storage instead of copying it.
    KStack(KStack&& other) noexcept { Swap(other); }
    KStack& operator=(const KStack& other) {
        if (this != &other) {
            KStack copy(other);
            Swap(copy);
        }
        return *this;
    }
    KStack& operator=(KStack&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~KStack() = default;

    void Push(const T& value) {
        if (count_ == capacity_)
            throw EKStack("Push Overflow");
        elements_[count_] = value;
        ++count_;
    }
    T& Pop() {
        if (count_ == 0)
            throw EKStack("Pop Underflow");
        return elements_[--count_];
    }
    T& operator[](unsigned i) {
        if (i >= count_)
            throw EKStack("[]Range");
        return elements_[i];
    }
    const T& operator[](unsigned i) const {
        if (i >= count_)
            throw EKStack("[]Range");
        return elements_[i];
    }

    unsigned Count() const { return count_; }
    unsigned Capacity() const { return capacity_; }

protected:
    // New storage of exactly `capacity` slots holding the elements in use, in order.
    void Reallocate(unsigned capacity) {
        auto fresh = std::make_unique<T[]>(capacity);
        for (unsigned i = 0; i < count_; ++i)
            fresh[i] = std::move(elements_[i]);
        elements_ = std::move(fresh);
        capacity_ = capacity;
    }
    void Swap(KStack& other) noexcept {
        std::swap(elements_, other.elements_);
        std::swap(capacity_, other.capacity_);
        std::swap(count_, other.count_);
    }

    std::unique_ptr<T[]> elements_;
    unsigned capacity_ = 0;
    unsigned count_ = 0;
};

} // namespace console
