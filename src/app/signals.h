#pragma once
// SIGTERM and SIGINT as end requests, for a window whose wait is a poll of its
// own: the handler only notes the signal and wakes the poll through a pipe.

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
    int fd() const;
    // Whether a signal came.
    bool caught() const;

private:
    struct sigaction old_term_ {};
    struct sigaction old_int_ {};
};

}  // namespace app
