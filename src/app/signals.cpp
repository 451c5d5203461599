#include "app/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace app {
namespace {

// One program, one window: the pipe and the flag are the process's.
int pipe_fds[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

void on_signal(int) {
    const int saved = errno;
    signalled = 1;
    const char byte = 1;
    // A full pipe has woken the poll already.
    [[maybe_unused]] const auto written = write(pipe_fds[1], &byte, 1);
    errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error{"cannot make a pipe for signals"};
    signalled = 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &old_term_);
    sigaction(SIGINT, &action, &old_int_);
}

EndSignals::~EndSignals() {
    sigaction(SIGTERM, &old_term_, nullptr);
    sigaction(SIGINT, &old_int_, nullptr);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    pipe_fds[0] = pipe_fds[1] = -1;
}

int EndSignals::fd() const { return pipe_fds[0]; }

// The pipe is never drained: once it has a byte the program ends.
bool EndSignals::caught() const { return signalled != 0; }

}  // namespace app
