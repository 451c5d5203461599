#pragma once
// What the display area makes of raw input, whatever window system delivers
// it: typed characters to key presses; pointer buttons and movements to
// movements over the frame, clicks and the double-click. SDL's events
// (input.cpp) and the browser's (web/page.cpp) both come through here.

#include <climits>
#include <cstdint>

#include "anim/state.h"
#include "control/handlers.h"

namespace control {

class AreaInput {
public:
    explicit AreaInput(anim::AnimState& state) : state_(state) {}

    // Typed text in UTF-8: one key press per character.
    Outcome text(const char* utf8);
    // One typed character by its code point; ESC is 27.
    Outcome character(std::uint32_t code);
    // The pointer moved to (x, y), in window coordinates.
    void motion(int x, int y);
    // A button (any number below 32 naming it) pressed or released at (x, y).
    // `clicks` counts the presses of a multiple click: 2 is a double-click.
    Outcome button_down(int button, int x, int y, int clicks);
    void button_up(int button, int x, int y);

private:
    anim::AnimState& state_;
    // Buttons pressed over the frame and not yet released: while any is held,
    // the pointer is captured and movements anywhere are reported.
    std::uint32_t held_ = 0;
    // Where the last pointer movement was. A captured pointer is reported
    // again at the same place when it leaves and re-enters the window; that
    // is no movement.
    int last_x_ = INT_MIN;
    int last_y_ = INT_MIN;
};

}  // namespace control
