#pragma once

#include <string>

namespace ecusim {

// A pseudo-terminal pair in raw mode on both sides. The slave stays open here as well, so the
// master does not see a hang-up each time the program under test closes its port.
class PtyPair {
public:
    // Throws std::runtime_error when no pair can be made.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }
    // Hangs the line up for the slave side; later writes go nowhere.
    void CloseMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace ecusim
