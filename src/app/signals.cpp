#include "app/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace app {
namespace {

// A signal is the process's, so the handler is too; each EndSignals has a
// slot of its own here (its pipe and its flag), so that one instance never
// closes or clears another's.
constexpr int kSlots = 8;
std::atomic<int> slot_fds[kSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
volatile std::sig_atomic_t slot_caught[kSlots] = {};
// The handlers are installed while any instance lives; the ones before are
// put back after the last.
int instances = 0;
struct sigaction old_term {};
struct sigaction old_int {};

void on_signal(int) {
    const int saved = errno;
    for (int i = 0; i < kSlots; ++i) {
        const int fd = slot_fds[i].load();
        if (fd < 0) continue;
        slot_caught[i] = 1;
        const char byte = 1;
        // A full pipe has woken the poll already.
        [[maybe_unused]] const auto written = write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

EndSignals::EndSignals() {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error{"cannot make a pipe for signals"};
    for (int i = 0; i < kSlots && slot_ < 0; ++i) {
        int none = -1;
        if (slot_fds[i].load() != none) continue;
        slot_caught[i] = 0;
        if (slot_fds[i].compare_exchange_strong(none, fds_[1])) slot_ = i;
    }
    if (slot_ < 0) {
        close(fds_[0]);
        close(fds_[1]);
        throw std::runtime_error{"too many windows waiting for signals"};
    }
    if (instances++ > 0) return;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &old_term);
    sigaction(SIGINT, &action, &old_int);
}

EndSignals::~EndSignals() {
    if (--instances == 0) {
        sigaction(SIGTERM, &old_term, nullptr);
        sigaction(SIGINT, &old_int, nullptr);
    }
    slot_fds[slot_].store(-1);
    close(fds_[0]);
    close(fds_[1]);
}

// The pipe is never drained: once it has a byte the program ends.
bool EndSignals::caught() const { return slot_caught[slot_] != 0; }

}  // namespace app
