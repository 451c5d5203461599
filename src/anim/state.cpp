#include "anim/state.h"

#include <cmath>
#include <limits>

namespace anim {

void apply_rules(AnimState& s) {
    // Six separate tests, each seeing what the ones before it left. Adding 17
    // is the backward step (17 = -1 mod 18), so no dividend is ever negative.
    if (s.n == -1) {
        s.l = (s.l + 17) % kFrameCount;
        s.mm = 0;
        s.m = 1;
        s.n = 1;
    }
    if (s.n == 3) {
        s.l = (s.l + 1) % kFrameCount;
        s.m = 0;
        s.mm = 1;
        s.n = 1;
    }
    // A step after a flagged run is cancelled by the flag: it only stops.
    if (s.n == -2) {
        s.l = (s.l + 17 + s.m + s.mm) % kFrameCount;
        s.mm = 0;
        s.m = 0;
        s.n = 0;
    }
    if (s.n == 2) {
        s.l = (s.l + 1 - s.m - s.mm) % kFrameCount;
        s.mm = 0;
        s.m = 0;
        s.n = 0;
    }
    if (s.n != 0 && s.m == 0) s.l = (s.l + s.n) % kFrameCount;
    if (s.m == 1) s.l = (s.l + 17) % kFrameCount;
}

void start(AnimState& s) {
    s.n = 1;
    s.k = std::int32_t{1'000'000};
    s.hl = 0;
}

std::int64_t passes(const Pace& k) {
    if (const auto* i = std::get_if<std::int32_t>(&k)) return *i < 0 ? 0 : std::int64_t{*i} + 1;
    const float f = std::get<float>(k);
    if (!(f >= 0.0f)) return 0;  // negative, or not a number
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    if (f >= 9.2e18f) return kMax;  // beyond int64: as long as it can be
    return static_cast<std::int64_t>(std::floor(f)) + 1;
}

}  // namespace anim
