#include "app/wayland/key_repeat.h"

#include <algorithm>

namespace app {

void KeyRepeat::set_rate(int per_second, int delay_ms) {
    // Whatever the compositor says: a rate above kMaxRate would make the
    // interval 0 (and the count of repeats a division by it).
    enabled_ = per_second > 0;
    if (enabled_) interval_ = std::chrono::nanoseconds{std::chrono::seconds{1}} / std::min(per_second, kMaxRate);
    delay_ = std::chrono::milliseconds{std::clamp(delay_ms, 0, kMaxDelayMs)};
    if (!enabled_) stop();
}

void KeyRepeat::press(std::uint32_t key, Instant now) {
    key_ = key;
    if (enabled_) deadline_ = now + delay_;
}

void KeyRepeat::release(std::uint32_t key) {
    if (key == key_) stop();
}

int KeyRepeat::due(Instant now) {
    if (!deadline_ || now < *deadline_) return 0;
    const auto late = now - *deadline_;
    const auto count = late / interval_ + 1;
    *deadline_ += count * interval_;
    return static_cast<int>(count);
}

}  // namespace app
