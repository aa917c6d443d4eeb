#include "tests/support/LargestAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LARGEST_ALLOCATION_HOOKS 1
// From the sanitizers' allocator interface (GCC ships the runtime but not its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

std::atomic<std::size_t> largest{0};

void Note(std::size_t size) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

#ifdef LARGEST_ALLOCATION_HOOKS
// A sanitizer owns the allocator and checks new against delete: listen to it instead of
// replacing operator new, so those checks stay on.
void OnAllocate(const volatile void*, std::size_t size) {
    Note(size);
}
void OnFree(const volatile void*) {}
const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;
#else
void* Allocate(std::size_t size) {
    Note(size);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
#endif

} // namespace

namespace largest_allocation {

void Reset() {
    largest = 0;
}

std::size_t Bytes() {
    return largest;
}

} // namespace largest_allocation

#ifndef LARGEST_ALLOCATION_HOOKS
// The array and sized forms fall back on these two by the standard's default definitions.
void* operator new(std::size_t size) {
    return Allocate(size);
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#endif
