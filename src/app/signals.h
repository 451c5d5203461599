#pragma once
// SIGTERM and SIGINT as end requests, for a window whose wait is a poll of its
// own: the handler only notes the signal and wakes the poll through a pipe.
// Each instance has a pipe and a flag of its own.

#include <csignal>

namespace app {

class EndSignals {
public:
    // Installs the handlers; the destructor puts back the ones before.
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // What to poll for reading: readable once a signal came.
    int fd() const { return fds_[0]; }
    // Whether a signal came.
    bool caught() const;

private:
    int fds_[2] = {-1, -1};  // the pipe the handler writes to
    int slot_ = -1;          // this instance's place in the handler's table
};

}  // namespace app
