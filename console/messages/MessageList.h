#pragma once

#include "platform/Exception.h"

#include <string>
#include <vector>

namespace console {

class EMessageList : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// The texts of a message file in record order; message n is entry n.
class MessageList {
public:
    void Clear() { texts_.clear(); }
    void Add(std::string text) { texts_.push_back(std::move(text)); }
    // Replaces message n; raises EMessageList for a number the list does not reach.
    void Set(int n, std::string text);
    int Count() const { return static_cast<int>(texts_.size()); }

    // Raises EMessageList for a number the list does not reach.
    const std::string& At(int n) const;
    const std::string& operator[](int n) const { return At(n); }

private:
    std::vector<std::string> texts_;
};

} // namespace console
