#pragma once

#include <exception>
#include <string>
#include <utility>

namespace platform {

// Base of every error the programs raise: a message text and nothing else.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const noexcept { return message_; }

private:
    std::string message_;
};

} // namespace platform
