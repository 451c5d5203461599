#include "app/wayland/key_repeat.h"

namespace app {

void KeyRepeat::set_rate(int per_second, int delay_ms) {
    enabled_ = per_second > 0;
    if (enabled_) interval_ = std::chrono::nanoseconds{std::chrono::seconds{1}} / per_second;
    delay_ = std::chrono::milliseconds{delay_ms < 0 ? 0 : delay_ms};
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
