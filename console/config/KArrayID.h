#pragma once

#include "console/config/KArray.h"

#include <utility>

namespace console {

// Raised by Insert and Delete for a position outside the elements in use.
class EKArrayID : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// A growable array with insertion and deletion by position.
template <typename T> class KArrayID : public KArray<T> {
public:
    using KArray<T>::KArray;
    KArrayID() = default;

    void Insert(const T& value, unsigned pos) {
        if (pos > this->count_)
            throw EKArrayID("Insert");
        if (pos == this->count_) {
            this->Push(value);
            return;
        }
        T copy(value);
        if (this->count_ == this->capacity_)
            this->Grow();
        for (unsigned i = this->count_; i > pos; --i)
            this->elements_[i] = std::move(this->elements_[i - 1]);
        this->elements_[pos] = std::move(copy);
        ++this->count_;
    }
    void Delete(unsigned pos) {
        if (pos >= this->count_)
            throw EKArrayID("Delete");
        for (unsigned i = pos; i + 1 < this->count_; ++i)
            this->elements_[i] = std::move(this->elements_[i + 1]);
        --this->count_;
    }
};

} // namespace console
