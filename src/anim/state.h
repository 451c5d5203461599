#pragma once
// The animation state and the stepping rules that move the current frame.

#include <cstdint>
#include <variant>

namespace anim {

inline constexpr int kFrameCount = 18;

// The pace: how many delay passes a frame is held for, minus one. It holds an
// integer or a single-precision real, whichever its last writer stored, and
// the two round differently (passes()).
using Pace = std::variant<std::int32_t, float>;

// What `AnimState::command` holds: between iterations the run state (Stopped
// or Running); after a handler, the command the next iteration carries out.
// The values are the numbers the rules compute with: a run moves the frame on
// by `Running`.
enum class Command : std::int8_t {
    StepBackward = -2,  // one frame back, or only stop a run begun by a run command
    RunBackward = -1,
    Stopped = 0,
    Running = 1,
    StepForward = 2,  // one frame on, or only stop a run begun by a run command
    RunForward = 3,
};

// The run as drive mode saves it on the way in and restores it on the way out.
struct RunState {
    Command command = Command::Stopped;
    bool forward_run = false;
    bool backward_run = false;
};

// What the handlers write and the loop reads: the whole state of the animation.
struct AnimState {
    int frame = 0;                       // the current frame, 0..17
    Command command = Command::Stopped;  // the run state, or a command waiting for the next iteration
    bool backward_run = false;           // the run was begun by RunBackward
    bool forward_run = false;            // the run was begun by RunForward
    Pace pace = 0;                       // each frame is held for passes(pace) delay passes
    bool drive_mode = false;             // pointer movements step the frame instead of setting the pace
    RunState saved;                      // the run when drive mode was switched on
    float last_drive_y = 0;              // pointer Y at the previous drive-mode movement
};

// Applies the six stepping rules once, as the top of every loop iteration does.
void apply_rules(AnimState& s);

// Start values of the running loop: running forward, unflagged, slow pace.
void start(AnimState& s);

// The number of delay passes a frame is held for at `pace`: pace + 1 for an
// integer, floor(pace) + 1 for a real, none when it is negative.
std::int64_t passes(const Pace& pace);

}  // namespace anim
