#pragma once
// Loading the frame table and the endless animation loop with its pacing.
// The loop reaches the window and the time only through the two small
// interfaces below, so that tests can drive it with fakes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "anim/frames.h"
#include "anim/state.h"

namespace anim {

using Duration = std::chrono::nanoseconds;
using Instant = std::chrono::time_point<std::chrono::steady_clock, Duration>;

// One delay pass. A frame is held for passes(k) of them: 0.2 s at the start pace.
inline constexpr Duration kPass{200};

// What the loop needs from the window.
class View {
public:
    virtual ~View() = default;
    // Puts the frame on screen.
    virtual void show(const Frame& frame) = 0;
    // Dispatches every pending event to its handler and returns without waiting.
    // Returns false once a handler has asked to end the program.
    virtual bool pump() = 0;
    // Sleeps until input arrives or `limit` has passed, and dispatches what
    // arrived. Returns false once a handler has asked to end the program.
    virtual bool wait(Duration limit) = 0;
};

// What the loop needs from time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() = 0;
};

class SteadyClock final : public Clock {
public:
    Instant now() override;
};

// Filling the frame table a frame at a time, apart from what drives it: the
// desktop pumps events after each frame (load below), a browser decodes one
// from each animation-frame callback.
class Loading {
public:
    Loading(FrameTable& pic, std::function<Frame(int slot)> decode) : pic_{pic}, decode_{std::move(decode)} {}

    // Decodes the next frame, frame 0 first, and returns its slot; -1 once
    // the table is full.
    int next();
    // How many frames are decoded: slots 0 .. loaded() - 1.
    int loaded() const { return slot_; }

private:
    FrameTable& pic_;
    std::function<Frame(int slot)> decode_;
    int slot_ = 0;
};

// Fills the frame table: frame 0 is decoded and shown before anything else,
// then frames 1..17 are decoded one at a time with one pump after each.
// Returns false when a handler asked to end the program during loading.
bool load(FrameTable& pic, const std::function<Frame(int slot)>& decode, View& view);

// The hold of one frame at pace k (saturating, never overflowing).
Duration hold(const Pace& k);

// One iteration of the loop at a time, apart from what drives it: the desktop
// blocks between iterations (run below), a browser takes one from its
// animation-frame callback once the deadline has come.
class Animation {
public:
    // Sets the start values; the first frame is due at `now`.
    Animation(AnimState& s, const FrameTable& pic, Duration refresh, Instant now);

    // Applies the stepping rules and returns the frame to show.
    const Frame& next();

    // When the frame just shown has been held long enough (its pace, but at
    // least one display refresh, so that no frame is shown more often than
    // the display can present it) and events are to be pumped. Deadlines
    // follow on from each other, so that waking a little late does not add
    // up; after a long stall the schedule restarts from `now` instead of
    // rushing frames out to catch up.
    Instant due_after(Instant now);

    // When the next iteration is due: the last due_after, at first `now` of the start.
    Instant due() const { return due_; }

private:
    AnimState& s_;
    const FrameTable& pic_;
    Duration refresh_;
    Instant due_;
};

// Sets the start values and runs the animation until the window reports an
// end request: rules, show, hold, pump, over and over.
void run(AnimState& s, const FrameTable& pic, View& view, Clock& clock, Duration refresh);

}  // namespace anim
