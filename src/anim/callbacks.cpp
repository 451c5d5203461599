#include "anim/callbacks.h"

#include <algorithm>
#include <utility>

namespace anim {

using namespace std::chrono_literals;

FrameCallbacks::FrameCallbacks(AnimState& s, FrameTable& pic, std::function<Frame(int slot)> decode, bool still)
    : s_{s},
      pic_{pic},
      loading_{pic, std::move(decode)},
      refresh_{std::chrono::duration_cast<Duration>(1s) / 60},
      still_{still} {
    loading_.next();
}

bool FrameCallbacks::callback(Instant now) {
    if (ended_) return false;
    if (!animation_) {
        measure(now);
        if (loading_.next() >= 0) return false;
        // A command given while loading is carried out by the first iteration:
        // the start values would drop it.
        const Command given = s_.command;
        animation_.emplace(s_, pic_, refresh_, now);
        if (still_) s_.command = Command::Stopped;
        if (given != Command::Stopped) s_.command = given;
    }
    // Callbacks come once a refresh, a little before or after a deadline
    // rather than on it: one within a quarter refresh counts as reached, or at
    // full pace every other callback would miss its frame.
    if (now < animation_->due() - refresh_ / 4) return false;
    animation_->next();
    animation_->due_after(now);
    return show(s_.frame);
}

Duration FrameCallbacks::sleep(Instant now) const {
    if (!animation_ || ended_) return Duration::zero();
    const Duration left = animation_->due() - now;
    if (left <= 2 * refresh_) return Duration::zero();
    return std::min<Duration>(left - 2 * refresh_, 1s);
}

bool FrameCallbacks::show(int slot) {
    // A stopped animation shows the same frame on every iteration: it is on display already.
    if (slot == shown_) return false;
    shown_ = slot;
    return true;
}

void FrameCallbacks::measure(Instant now) {
    if (last_callback_ && now > *last_callback_) {
        const Duration gap = now - *last_callback_;
        refresh_ = measured_ ? std::min(refresh_, gap) : gap;
        measured_ = true;
    }
    last_callback_ = now;
}

}  // namespace anim
