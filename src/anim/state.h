#pragma once
// The animation state and the stepping rules that move the current frame.

#include <cstdint>
#include <variant>

namespace anim {

inline constexpr int kFrameCount = 18;

// The pace: how many delay passes a frame is held for, minus one. It holds an
// integer or a single-precision real, whichever its last writer stored.
using Pace = std::variant<std::int32_t, float>;

// Fields of the main window that drive the animation. All start at 0.
struct AnimState {
    int l = 0;      // current frame index, 0..17
    int n = 0;      // 1 running, 0 stopped; a waiting command: -1 run backward,
                    // 3 run forward, -2 step backward, 2 step forward
    int m = 0;      // 1 when the run was started by a run-backward command
    int mm = 0;     // 1 when the run was started by a run-forward command
    Pace k = 0;     // pace: each frame is held for passes(k) delay passes
    int hl = 0;     // frame bank; always 0, so the slot shown is l
    int nm = 0;     // pointer-drive mode: 0 free, 1 drive
    int n1 = 0;     // n saved when drive mode was switched on
    int mm1 = 0;    // mm saved when drive mode was switched on
    int m1 = 0;     // m saved when drive mode was switched on
    float yyy = 0;  // pointer Y at the previous drive-mode movement
};

// Applies the six stepping rules once, as the top of every loop iteration does.
void apply_rules(AnimState& s);

// Start values of the running loop: running forward, unflagged, slow pace.
void start(AnimState& s);

// The number of delay passes a frame is held for at pace k: k + 1 for an
// integer, floor(k) + 1 for a real, none when k is negative.
std::int64_t passes(const Pace& k);

}  // namespace anim
