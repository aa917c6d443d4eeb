#pragma once

#include <cstddef>

// The largest single request to the global operator new since the last Reset, for tests that
// show a loader refused a hostile file before allocating what it asks for. Only a test program
// that links LargestAllocation.cpp counts: it replaces the global operator new.
namespace largest_allocation {

void Reset();
std::size_t Bytes();

} // namespace largest_allocation
