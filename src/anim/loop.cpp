#include "anim/loop.h"

#include <algorithm>
#include <limits>

namespace anim {

Instant SteadyClock::now() { return std::chrono::steady_clock::now(); }

int Loading::next() {
    if (slot_ == kFrameCount) return -1;
    pic_[slot_] = decode_(slot_);
    return slot_++;
}

bool load(FrameTable& pic, const std::function<Frame(int slot)>& decode, View& view) {
    Loading loading{pic, decode};
    view.show(pic[loading.next()]);
    while (loading.next() >= 0)
        if (!view.pump()) return false;
    return true;
}

Duration hold(const Pace& k) {
    const std::int64_t n = passes(k);
    constexpr std::int64_t kMaxPasses = std::numeric_limits<Duration::rep>::max() / kPass.count();
    return n >= kMaxPasses ? Duration::max() : n * kPass;
}

Animation::Animation(AnimState& s, const FrameTable& pic, Duration refresh, Instant now)
    : s_{s}, pic_{pic}, refresh_{refresh}, due_{now} {
    start(s_);
}

const Frame& Animation::next() {
    apply_rules(s_);
    return pic_.at(static_cast<std::size_t>(s_.frame));
}

Instant Animation::due_after(Instant now) {
    const Duration wait = std::max(hold(s_.pace), refresh_);
    // Compared as a difference: a deadline at the end of time (a huge pace)
    // plus a refresh would overflow.
    if (now > due_ && now - due_ > refresh_) due_ = now;
    due_ = (Instant::max() - due_ < wait) ? Instant::max() : due_ + wait;
    return due_;
}

void run(AnimState& s, const FrameTable& pic, View& view, Clock& clock, Duration refresh) {
    Animation animation{s, pic, refresh, clock.now()};
    for (;;) {
        view.show(animation.next());
        const Instant due = animation.due_after(clock.now());
        // Input that arrives during the hold is handled as it comes: handlers
        // only write fields that the next iteration reads, so this changes no
        // command's meaning, and an end request ends the program at once.
        for (Instant now = clock.now(); now < due; now = clock.now())
            if (!view.wait(due - now)) return;
        if (!view.pump()) return;
    }
}

}  // namespace anim
