#pragma once

#include "console/config/KArray.h"

#include <utility>

namespace console {

// A growable array that refuses duplicates and sorts itself.
template <typename T> class KArrayS : public KArray<T> {
public:
    using KArray<T>::KArray;
    KArrayS() = default;

    bool PushNoDup(const T& value) {
        for (unsigned i = 0; i < this->count_; ++i)
            if (this->elements_[i] == value)
                return false;
        this->Push(value);
        return true;
    }
    // Selection sort by strict less-than: among equal minima the first one found is taken.
    void SortSel() {
        for (unsigned i = 0; i + 1 < this->count_; ++i) {
            unsigned min = i;
            for (unsigned j = i + 1; j < this->count_; ++j)
                if (this->elements_[j] < this->elements_[min])
                    min = j;
            if (min != i)
                std::swap(this->elements_[i], this->elements_[min]);
        }
    }
};

} // namespace console
