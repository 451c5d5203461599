#pragma once
// What the animation is doing, as a person watching it would say: running
// forward or backward or stopped, and whether drive mode is on. A page that
// announces changes compares one status with the next.

#include "anim/state.h"

namespace control {

enum class Run { Stopped, Forward, Backward };

struct Status {
    Run run = Run::Stopped;
    bool drive_mode = false;

    bool operator==(const Status&) const = default;
};

// The run between iterations, or the one that a command waiting for the next
// iteration leaves: a step always ends stopped, a run command runs its way.
Status status(const anim::AnimState& s);

}  // namespace control
