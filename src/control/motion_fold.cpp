#include "control/motion_fold.h"

namespace control {

// Of a run of movements the handlers see only those that reach them (the
// track says which): a free movement sets the pace from its place, a driven
// one steps by comparing its height with the one before. So the last two that
// reach them decide everything, and the run's last movement says where the
// pointer is. Each of those keeps the movement just before it, so that it
// meets the same "same place as before" test as in the whole run.
std::vector<bool> fold_motions(std::span<const PointerEvent> batch, PointerTrack track) {
    const std::size_t n = batch.size();
    std::vector<bool> keep(n, true);
    std::size_t i = 0;
    while (i < n) {
        const PointerEvent& e = batch[i];
        if (e.kind == PointerEvent::Kind::Press) track.press(e.button, e.x, e.y);
        if (e.kind == PointerEvent::Kind::Release) track.release(e.button, e.x, e.y);
        if (e.kind != PointerEvent::Kind::Motion) {
            ++i;
            continue;
        }
        const std::size_t first = i;
        std::size_t last_acting = n, before_that = n;  // n: none
        for (; i < n && batch[i].kind == PointerEvent::Kind::Motion; ++i)
            if (track.move(batch[i].x, batch[i].y)) {
                before_that = last_acting;
                last_acting = i;
            }
        for (std::size_t k = first; k + 1 < i; ++k) keep[k] = false;
        for (const std::size_t k : {last_acting, before_that})
            if (k != n) {
                keep[k] = true;
                if (k > first) keep[k - 1] = true;
            }
    }
    return keep;
}

}  // namespace control
