#include "anim/state.h"

#include <cmath>
#include <limits>

namespace anim {

void apply_rules(AnimState& s) {
    // Six separate tests, each seeing what the ones before it left. Adding 17
    // is the backward step (17 = -1 mod 18), so no dividend is ever negative.
    if (s.command == Command::RunBackward) {
        s.frame = (s.frame + 17) % kFrameCount;
        s.forward_run = false;
        s.backward_run = true;
        s.command = Command::Running;
    }
    if (s.command == Command::RunForward) {
        s.frame = (s.frame + 1) % kFrameCount;
        s.backward_run = false;
        s.forward_run = true;
        s.command = Command::Running;
    }
    // A step after a flagged run is cancelled by the flag: it only stops.
    if (s.command == Command::StepBackward) {
        s.frame = (s.frame + 17 + s.backward_run + s.forward_run) % kFrameCount;
        s.forward_run = false;
        s.backward_run = false;
        s.command = Command::Stopped;
    }
    if (s.command == Command::StepForward) {
        s.frame = (s.frame + 1 - s.backward_run - s.forward_run) % kFrameCount;
        s.forward_run = false;
        s.backward_run = false;
        s.command = Command::Stopped;
    }
    if (s.command != Command::Stopped && !s.backward_run)
        s.frame = (s.frame + static_cast<int>(s.command)) % kFrameCount;
    if (s.backward_run) s.frame = (s.frame + 17) % kFrameCount;
}

void start(AnimState& s) {
    s.command = Command::Running;
    s.pace = std::int32_t{1'000'000};
}

std::int64_t passes(const Pace& pace) {
    if (const auto* i = std::get_if<std::int32_t>(&pace)) return *i < 0 ? 0 : std::int64_t{*i} + 1;
    const float f = std::get<float>(pace);
    if (!(f >= 0.0f)) return 0;  // negative, or not a number
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    if (f >= 9.2e18f) return kMax;  // beyond int64: as long as it can be
    return static_cast<std::int64_t>(std::floor(f)) + 1;
}

}  // namespace anim
