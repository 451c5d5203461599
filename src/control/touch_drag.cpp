/*
 * Turns a finger on the display into step commands, and a touch that stays put into a click. down
 * records the start point and the step length. move adds each change in the count of whole steps
 * to a debt. feed pays that debt one key press at a time, while the last command has been carried
 * out, under drive pace. up clicks when the finger never left the slack.
 */
#include "control/touch_drag.h"

#include <cmath>

#include "control/handlers.h"
#include "control/layout.h"

namespace control {
namespace {

// How far a finger may wander, in CSS pixels, and still tap.
constexpr double kTapSlack = 10;

}  // namespace

void TouchDrag::down(double x, double y, double shown_width) {
    active_ = true;
    moved_ = false;
    x0_ = x;
    y0_ = y;
    scale_ = kClientWidth / shown_width;
    step_ = shown_width * anim::kFrameWidth / kClientWidth / anim::kFrameCount;
    counted_ = 0;
}

void TouchDrag::move(double x, double y) {
    if (!active_) return;
    const double dx = x - x0_, dy = y - y0_;
    if (std::hypot(dx, dy) > kTapSlack) moved_ = true;
    const double along = std::abs(dx) >= std::abs(dy) ? dx : dy;
    // trunc rounds toward zero, so 2.9 steps count as 2 and -1.5 as -1.
    const int count = static_cast<int>(std::trunc(along / step_));
    // Only the change is owed, so dragging back cancels steps not yet handed over.
    owed_ += count - counted_;
    counted_ = count;
    feed();
}

void TouchDrag::up(bool cancelled) {
    if (!active_) return;
    active_ = false;
    if (!moved_ && !cancelled) {
        const int x = static_cast<int>(std::floor(x0_ * scale_)), y = static_cast<int>(std::floor(y0_ * scale_));
        input_.button_down(0, x, y, 1);
        input_.button_up(0, x, y);
    }
    feed();
}

void TouchDrag::feed() {
    // Any other command is still pending.
    const bool waiting = state_.command != anim::Command::Stopped && state_.command != anim::Command::Running;
    if (waiting) return;
    if (owed_ == 0) {
        if (!active_ && saved_pace_) {
            state_.pace = *saved_pace_;
            saved_pace_.reset();
        }
        return;
    }
    if (!saved_pace_) saved_pace_ = state_.pace;
    state_.pace = kDrivePace;
    key_press(state_, owed_ > 0 ? '*' : '/');
    owed_ += owed_ > 0 ? -1 : 1;
}

}  // namespace control
