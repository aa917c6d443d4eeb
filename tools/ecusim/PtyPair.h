#pragma once

#include <poll.h>
#include <string>

namespace ecusim {

// A pseudo-terminal pair in raw mode on both sides, of which only the master stays open here:
// whoever has the slave open is a real user of the line. While nobody has it open the master
// reports a hang-up on every poll, so a server waits for the slave's next opening instead, on
// a watch that wakes at each open.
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

    // Whether anyone has had the slave open since the last hang-up the master reported; the
    // state follows what Woke saw.
    bool SlaveOpen() const { return slaveOpen_; }
    // What a poll loop waits on for the line: the master with `events` while the slave is
    // open, else the watch on its opening.
    pollfd Waiting(short events) const;
    // After that poll: takes note of a hang-up or an opening that `entry` reported; true when
    // the entry was the master's, so that what it reported may be read or written.
    bool Woke(const pollfd& entry);

private:
    // Asks the master itself: a hang-up means nobody has the slave open now.
    bool AskSlaveOpen() const;

    int master_ = -1;
    int watch_ = -1;
    bool slaveOpen_ = false;
    std::string slavePath_;
};

} // namespace ecusim
