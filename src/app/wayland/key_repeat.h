#pragma once
// A held key's repeats, as a Wayland client makes them itself: after a delay,
// then at a rate, both from the compositor; until the key is released or
// another key is pressed. Plain C++: the caller reads the clock.

#include <chrono>
#include <cstdint>
#include <optional>

namespace app {

class KeyRepeat {
public:
    using Instant = std::chrono::steady_clock::time_point;

    // Repeat rates and delays are clamped to these: no keyboard repeats faster,
    // and a delay longer than this is no use.
    static constexpr int kMaxRate = 1000;
    static constexpr int kMaxDelayMs = 10'000;

    // `per_second` repeats a second after `delay_ms`; 0 repeats none.
    void set_rate(int per_second, int delay_ms);
    // A key pressed at `now` that repeats while held.
    void press(std::uint32_t key, Instant now);
    // A key released: its repeats stop (another key's go on).
    void release(std::uint32_t key);
    // No key repeats any more (the window lost the keyboard).
    void stop() { deadline_.reset(); }

    // When the next repeat is due; nullopt while none is.
    std::optional<Instant> deadline() const { return deadline_; }
    // The key that repeats, while deadline() has a value.
    std::uint32_t key() const { return key_; }
    // How many repeats have come due by `now`, all of them, as a keyboard
    // that repeats by itself would have sent them; the schedule moves on.
    int due(Instant now);

private:
    std::chrono::nanoseconds interval_{std::chrono::seconds{1} / 25};
    std::chrono::milliseconds delay_{600};
    bool enabled_ = true;
    std::uint32_t key_ = 0;
    std::optional<Instant> deadline_;
};

}  // namespace app
