#pragma once
// A batch of input read at once, with each run of pointer movements folded to
// the few the handlers need: of movements in a row, only the last two that
// reach the handler decide the pace, the step and where the next is compared
// from. The state the handlers leave is the same as for the whole batch;
// the handlers just run far fewer times after a backlog of movements.

#include <span>
#include <vector>

#include "control/area_input.h"

namespace control {

// One event of the batch as the fold sees it, in window coordinates (logical pixels).
struct PointerEvent {
    enum class Kind { Motion, Press, Release, Other };
    Kind kind = Kind::Other;
    int x = 0, y = 0;
    int button = 0;  // for Press and Release
};

// Which events of `batch` to hand on, in order; the others change nothing
// once those are handled. `track` is the display area's pointer before the batch.
std::vector<bool> fold_motions(std::span<const PointerEvent> batch, PointerTrack track);

}  // namespace control
