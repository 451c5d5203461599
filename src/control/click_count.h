#pragma once
// Which press of a multiple click a button press is, judged by the window
// system's own time stamps: two clicks given seconds apart while the program
// was not reading its input stay two single clicks, however late it reads them.

#include <climits>
#include <cstdint>

namespace control {

// What makes a double-click where the desktop says nothing of its own.
inline constexpr std::uint32_t kDoubleClickMs = 500;
inline constexpr int kDoubleClickRadius = 32;  // pixels either way

class ClickCount {
public:
    // Two presses at most `interval_ms` apart make a double-click.
    explicit ClickCount(std::uint32_t interval_ms = kDoubleClickMs) : interval_{interval_ms} {}
    void set_interval(std::uint32_t interval_ms) { interval_ = interval_ms; }

    // A press of `button` at (x, y) at `time_ms` on the window system's
    // millisecond clock (which wraps). Returns 1 for a press on its own, 2
    // for the second press of a double-click, 3 for a third, and so on.
    int press(int button, int x, int y, std::uint32_t time_ms);

private:
    std::uint32_t interval_;
    int button_ = -1;
    int x_ = INT_MIN, y_ = INT_MIN;
    std::uint32_t time_ = 0;
    int count_ = 0;
};

}  // namespace control
