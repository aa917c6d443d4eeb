#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// An XDG base folder (XDG_DATA_HOME unless named) set to `folder` for the object's lifetime,
// then as it was: a test's program keeps its per-user files (the console's data folder,
// fessolt.conf under XDG_CONFIG_HOME) in a folder of the test's.
class UserDataHome {
public:
    explicit UserDataHome(const std::string& folder, const char* variable = "XDG_DATA_HOME")
        : variable_(variable) {
        if (const char* set = std::getenv(variable_))
            previous_ = set;
        ::setenv(variable_, folder.c_str(), 1);
    }
    ~UserDataHome() {
        if (previous_)
            ::setenv(variable_, previous_->c_str(), 1);
        else
            ::unsetenv(variable_);
    }
    UserDataHome(const UserDataHome&) = delete;
    UserDataHome& operator=(const UserDataHome&) = delete;

private:
    const char* variable_;
    std::optional<std::string> previous_;
};
