#pragma once
// Loading the frame table and the endless animation loop with its pacing.
// The loop reaches the window and the time only through the two small
// interfaces below, so that tests can drive it with fakes.

#include <chrono>
#include <cstdint>
#include <functional>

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
};

// What the loop needs from time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() = 0;
    virtual void sleep_until(Instant t) = 0;
};

// The real clock: a precise sleep, never a spin.
class SteadyClock final : public Clock {
public:
    Instant now() override;
    void sleep_until(Instant t) override;
};

// Fills the frame table: frame 0 is decoded and shown before anything else,
// then frames 1..17 are decoded one at a time with one pump after each.
// Returns false when a handler asked to end the program during loading.
bool load(FrameTable& pic, const std::function<Frame(int slot)>& decode, View& view);

// The hold of one frame at pace k (saturating, never overflowing).
Duration hold(const Pace& k);

// Sets the start values and runs the animation until a pump reports an end
// request. Each iteration applies the stepping rules, shows the frame, waits
// for the frame's hold (at least one display refresh, so no frame is shown
// more often than the display can present it) and pumps events once.
void run(AnimState& s, const FrameTable& pic, View& view, Clock& clock, Duration refresh);

}  // namespace anim
