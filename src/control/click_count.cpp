#include "control/click_count.h"

#include <cstdlib>

namespace control {

int ClickCount::press(int button, int x, int y, std::uint32_t time_ms) {
    // Unsigned difference: right across the clock's wrap. A stamp older than
    // the last press (out of order) is no quick second press either.
    const std::uint32_t since = time_ms - time_;
    const bool again = count_ > 0 && button == button_ && since <= kDoubleClickMs &&
                       std::abs(x - x_) <= kDoubleClickRadius && std::abs(y - y_) <= kDoubleClickRadius;
    count_ = again ? count_ + 1 : 1;
    button_ = button;
    x_ = x;
    y_ = y;
    time_ = time_ms;
    return count_;
}

}  // namespace control
