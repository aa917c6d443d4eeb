#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// XDG_DATA_HOME set to `folder` for the object's lifetime, then as it was: a test's program
// keeps its per-user files (the console's data folder, fessolt.conf) in a folder of the test's.
class UserDataHome {
public:
    explicit UserDataHome(const std::string& folder) {
        if (const char* set = std::getenv("XDG_DATA_HOME"))
            previous_ = set;
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~UserDataHome() {
        if (previous_)
            ::setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    UserDataHome(const UserDataHome&) = delete;
    UserDataHome& operator=(const UserDataHome&) = delete;

private:
    std::optional<std::string> previous_;
};
