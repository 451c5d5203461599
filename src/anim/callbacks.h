#pragma once
// Loading and the animation driven by a display's frame callbacks (a browser's
// animation frames) instead of by blocking: what load and run decide between
// their waits, decided per callback from its time stamp.

#include <functional>
#include <optional>

#include "anim/frames.h"
#include "anim/loop.h"
#include "anim/state.h"

namespace anim {

class FrameCallbacks {
public:
    // Decodes frame 0 at once: it is on display before the first callback.
    // A `still` start leaves the animation stopped on frame 0 once loaded
    // (a page's answer to a wish for less motion) until a run command.
    FrameCallbacks(AnimState& s, FrameTable& pic, std::function<Frame(int slot)> decode, bool still = false);

    // One callback, with its time stamp. While loading, it decodes the next
    // frame (input is handled between callbacks, as the desktop pumps events
    // between frames); once every frame is in, it takes an iteration when the
    // deadline is reached. A command given while loading (the last one) is
    // carried out by the first iteration, in place of the start-up run or a
    // still start: a page may load for seconds, where the desktop's start
    // values drop one given in its few milliseconds. Returns true when the
    // frame on display changed.
    bool callback(Instant now);

    // How long after the callback at `now` the display may go without
    // callbacks: until two refreshes before the next deadline, so that a late
    // timer still meets it, and at most a second. None while loading, when
    // every callback decodes a frame.
    Duration sleep(Instant now) const;

    // The slot on display, and how many slots are decoded (0 .. loaded() - 1).
    int shown() const { return shown_; }
    int loaded() const { return loading_.loaded(); }
    // Every frame is in and the animation runs.
    bool animating() const { return animation_.has_value(); }

    // The display's refresh period: the shortest gap between callbacks while
    // loading (callbacks come on refreshes; a slow one only lengthens a gap),
    // 1/60 s until two have come.
    Duration refresh() const { return refresh_; }

    // An end request: no loading step, iteration or sleep after it.
    void end() { ended_ = true; }
    bool ended() const { return ended_; }

private:
    bool show(int slot);
    void measure(Instant now);

    AnimState& s_;
    const FrameTable& pic_;
    Loading loading_;
    std::optional<Animation> animation_;
    std::optional<Instant> last_callback_;
    Duration refresh_;
    bool still_;
    bool measured_ = false;
    int shown_ = 0;  // frame 0, decoded and on display from the start
    bool ended_ = false;
};

}  // namespace anim
