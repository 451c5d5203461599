#include "control/click_count.h"

#include <cstdlib>

namespace control {

int ClickCount::press(int button, int x, int y, std::uint32_t time_ms) {
    // Unsigned difference: right across the clock's wrap. A stamp older than
    // the last press (out of order) is no quick second press either.
    const std::uint32_t since = time_ms - time_;
    // Distances in 64 bits: a captured pointer may report any int, far off the window.
    const auto near = [](int a, int b) { return std::llabs(static_cast<long long>(a) - b) <= kDoubleClickRadius; };
    const bool again = count_ > 0 && button == button_ && since <= interval_ && near(x, x_) && near(y, y_);
    count_ = again ? count_ + 1 : 1;
    button_ = button;
    x_ = x;
    y_ = y;
    time_ = time_ms;
    return count_;
}

}  // namespace control
