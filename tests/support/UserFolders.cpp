// Every test program, and every program it starts, keeps its per-user data and settings (the
// production store, its queue, the production settings) in the build tree: never in the
// person's own folders, and never in a production line's store that their settings name.
#include <cstdlib>
#include <string>

namespace {

const bool kUserFoldersSet = [] {
    const std::string top = DRAVINA_TEST_USER_FOLDERS;
    ::setenv("XDG_DATA_HOME", (top + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (top + "/config").c_str(), 1);
    return true;
}();

} // namespace
