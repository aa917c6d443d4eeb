/*
 * Implements a fixed-size queue over a circular array, addressed by a write position and an oldest
 * position that wrap at the slot count. Push advances the head and Pop the tail, and every count,
 * search and ordered access is derived from those two, so no separate count can drift. When a push
 * finds the ring full, the overlap flag decides between dropping the oldest element and throwing.
 * Copying, assignment and resizing build new storage before the old is given up.
 */
#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

namespace console {

// Every KBuffer error.
class EKBuffer : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// First-in-first-out ring of at most `size` elements; one slot stays free to tell full from empty.
template <typename T> class KBuffer {
public:
    KBuffer(unsigned size, bool overlap) : overlap_(overlap) {
        if (size < 2)
            throw EKBuffer("Size");
        slots_ = SlotsFor(size);
        elements_ = std::make_unique<T[]>(slots_);
    }
    KBuffer(const KBuffer& other) { CopyFrom(other, CopyMessages); }
    KBuffer& operator=(const KBuffer& other) {
        if (this != &other) {
            // Copying into a temporary first means an exception while copying leaves this buffer
            // as it was.
            KBuffer copy(other, AssignMessages);
            Swap(copy);
        }
        return *this;
    }
    ~KBuffer() = default;

    // Adding the slot count before subtracting handles a wrapped ring: with 4 slots, head 1 and
    // tail 3 the result is (1 + 4 - 3) % 4 = 2. The 64-bit sum cannot wrap for large sizes.
    unsigned Count() const {
        return static_cast<unsigned>((std::uint64_t{head_} + slots_ - tail_) % slots_);
    }
    bool IsFull() const { return Count() == slots_ - 1; }
    bool Overflowed() const { return overflowed_; }

    // The value goes into the free slot before fullness is known. With 4 slots, tail 0 and head 3,
    // the head wraps to 0 and meets the tail: with overlap the tail moves to 1 and the oldest
    // element is lost, otherwise the head returns to 3 and the held elements are unchanged.
    void Push(const T& value) {
        const unsigned previous = head_;
        elements_[head_] = value;
        head_ = Next(head_);
        if (head_ != tail_)
            return;
        if (overlap_) {
            tail_ = Next(tail_);
            overflowed_ = true;
        } else {
            head_ = previous;
            throw EKBuffer("Overlap");
        }
    }
    bool PushNoDup(const T& value) {
        if (Find(value) < Count())
            return false;
        Push(value);
        return true;
    }
    // A value already held becomes the newest: later elements each move one place towards the
    // oldest, and the count stays the same. Returns true only when the value was absent and had to
    // be pushed.
    bool PushNoDupBack(const T& value) {
        const unsigned count = Count();
        const unsigned found = Find(value);
        if (found >= count) {
            Push(value);
            return true;
        }
        // The value may refer to an element of this ring, which the shift below would overwrite.
        T copy(value);
        for (unsigned i = found; i + 1 < count; ++i)
            elements_[Slot(i)] = std::move(elements_[Slot(i + 1)]);
        elements_[Slot(count - 1)] = std::move(copy);
        return false;
    }
    // The reference points into the ring, so it must be used before later pushes reuse the slot.
    T& Pop() {
        if (head_ == tail_)
            throw EKBuffer("Empty");
        T& oldest = elements_[tail_];
        tail_ = Next(tail_);
        return oldest;
    }
    // Indexes raw slots, not queue order, and does not check that the slot is currently held.
    T& operator[](unsigned i) {
        if (i >= slots_)
            throw EKBuffer("[]Range");
        return elements_[i];
    }
    // i-th held element from the oldest.
    T& operator()(unsigned i) {
        return elements_[Checked(Slot(i % slots_), FromOldest, i >= slots_)];
    }
    // i-th held element from the newest.
    T& operator<<(unsigned i) {
        // Adding twice the slot count keeps the sum positive before the subtractions. With 4
        // slots, head 1 and i = 0 it gives 8 % 4 = 0, the slot just behind the head.
        const unsigned slot = static_cast<unsigned>(
            (std::uint64_t{head_} + 2 * std::uint64_t{slots_} - 1 - i % slots_) % slots_);
        return elements_[Checked(slot, FromNewest, i >= slots_)];
    }
    void Clear() {
        head_ = tail_ = 0;
        overflowed_ = false;
    }
    void EnableOverlap(bool on) {
        overlap_ = on;
        if (!on)
            overflowed_ = false;
    }
    // When more than n elements are held, the oldest n are kept and the newest dropped. They are
    // laid out again from slot 0.
    void SetSize(unsigned n) {
        if (n < 2)
            throw EKBuffer("SetSize");
        const unsigned slots = SlotsFor(n);
        auto fresh = std::make_unique<T[]>(slots);
        const unsigned count = Count();
        const unsigned kept = count < n ? count : n;
        for (unsigned i = 0; i < kept; ++i)
            fresh[i] = std::move(elements_[Slot(i)]);
        elements_ = std::move(fresh);
        slots_ = slots;
        tail_ = 0;
        head_ = kept;
    }

private:
    struct Messages {
        const char* text[4];
    };
    static constexpr Messages FromOldest{{"(1)Range", "(2)Range", "(3)Range", "(4)Range"}};
    static constexpr Messages FromNewest{{"<<1 Range", "<<2 Range", "<<3 Range", "<<4 Range"}};
    static constexpr Messages CopyMessages{
        {"KBuffer1 Range", "KBuffer2 Range", "KBuffer3 Range", "KBuffer4 Range"}};
    static constexpr Messages AssignMessages{{"=1 Range", "=2 Range", "=3 Range", "=4 Range"}};

    KBuffer(const KBuffer& other, const Messages& messages) { CopyFrom(other, messages); }

    // The largest unsigned value is refused because adding the free slot would wrap to zero.
    static unsigned SlotsFor(unsigned size) {
        if (size == std::numeric_limits<unsigned>::max())
            throw std::bad_alloc();
        return size + 1;
    }
    unsigned Next(unsigned slot) const { return slot + 1 == slots_ ? 0 : slot + 1; }
    // Slot of the i-th held element from the oldest (i below slots).
    unsigned Slot(unsigned i) const {
        return static_cast<unsigned>((std::uint64_t{tail_} + i) % slots_);
    }
    // Returns the position from the oldest, or the count when the value is absent.
    unsigned Find(const T& value) const {
        const unsigned count = Count();
        unsigned i = 0;
        while (i < count && !(elements_[Slot(i)] == value))
            ++i;
        return i;
    }
    // The slot must lie inside the held region [tail, head), which may wrap.
    unsigned Checked(unsigned slot, const Messages& messages, bool outside) const {
        if (outside)
            throw EKBuffer(messages.text[0]);
        if (tail_ < head_) {
            if (slot < tail_ || slot >= head_)
                throw EKBuffer(messages.text[1]);
        } else if (tail_ == head_) {
            throw EKBuffer(messages.text[3]);
        } else if (slot >= head_ && slot < tail_) {
            throw EKBuffer(messages.text[2]);
        }
        return slot;
    }
    void CopyFrom(const KBuffer& other, const Messages& messages) {
        // The positions must be set first, since Count, Slot and Checked below read them from this
        // object. Elements keep their slot numbers, and slots not held stay default-initialized.
        slots_ = other.slots_;
        head_ = other.head_;
        tail_ = other.tail_;
        overlap_ = other.overlap_;
        overflowed_ = other.overflowed_;
        elements_ = std::make_unique<T[]>(slots_);
        const unsigned count = Count();
        for (unsigned i = 0; i < count; ++i) {
            const unsigned slot = Checked(Slot(i), messages, i >= slots_);
            elements_[slot] = other.elements_[slot];
        }
    }
    void Swap(KBuffer& other) noexcept {
        std::swap(elements_, other.elements_);
        std::swap(slots_, other.slots_);
        std::swap(head_, other.head_);
        std::swap(tail_, other.tail_);
        std::swap(overlap_, other.overlap_);
        std::swap(overflowed_, other.overflowed_);
    }

    std::unique_ptr<T[]> elements_;
    unsigned slots_ = 0;
    unsigned head_ = 0;
    unsigned tail_ = 0;
    bool overlap_ = false;
    // Stays set after an overwrite until Clear or until overlap is turned off.
    bool overflowed_ = false;
};

} // namespace console
