#include "anim/loop.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace anim {

Instant SteadyClock::now() { return std::chrono::steady_clock::now(); }

void SteadyClock::sleep_until(Instant t) { std::this_thread::sleep_until(t); }

bool load(FrameTable& pic, const std::function<Frame(int slot)>& decode, View& view) {
    pic[0] = decode(0);
    view.show(pic[0]);
    for (int s = 1; s < kFrameCount; ++s) {
        pic[s] = decode(s);
        if (!view.pump()) return false;
    }
    return true;
}

Duration hold(const Pace& k) {
    const std::int64_t n = passes(k);
    constexpr std::int64_t kMaxPasses = std::numeric_limits<Duration::rep>::max() / kPass.count();
    return n >= kMaxPasses ? Duration::max() : n * kPass;
}

void run(AnimState& s, const FrameTable& pic, View& view, Clock& clock, Duration refresh) {
    start(s);
    // Deadlines follow on from each other so that sleeping a little late does
    // not add up; after a long stall the schedule restarts from now instead of
    // rushing frames out to catch up.
    Instant due = clock.now();
    for (;;) {
        apply_rules(s);
        view.show(pic.at(static_cast<std::size_t>(kFrameCount * s.hl + s.l)));
        const Duration wait = std::max(hold(s.k), refresh);
        const Instant now = clock.now();
        // Compared as a difference: a deadline at the end of time (a huge
        // pace) plus a refresh would overflow.
        if (now > due && now - due > refresh) due = now;
        due = (Instant::max() - due < wait) ? Instant::max() : due + wait;
        clock.sleep_until(due);
        if (!view.pump()) return;
    }
}

}  // namespace anim
