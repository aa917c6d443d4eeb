#pragma once

#include <exception>
#include <functional>
#include <string>
#include <typeinfo>

using namespace platform;

// The message of the exception of type E that f raises, "(none)" when it raises nothing and the
// other type's name when it raises something else.
template <typename E> std::string Raised(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(other ") + typeid(e).name() + ": " + e.what() + ")";
    }
    return "(none)";
}
