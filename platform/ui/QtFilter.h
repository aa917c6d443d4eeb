#pragma once

#include <string>

namespace platform {

// A file filter "Description|a;b|Other|c" in the form Qt's file dialog wants:
// "Description (a b);;Other (c)". A description without patterns stays as it is.
std::string QtFilter(const std::string& filter);

} // namespace platform
