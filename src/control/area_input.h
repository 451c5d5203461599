#pragma once
// What the display area makes of raw input, whatever window system delivers
// it: typed characters to key presses; pointer buttons and movements to
// movements over the frame, clicks and the double-click. The desktop's
// windows (app/x11, app/wayland, app/win32) and the browser's
// (web/page.cpp) all come through here.

#include <climits>
#include <cstdint>

#include "anim/state.h"
#include "control/handlers.h"

namespace control {

// What the display area remembers of the pointer from one event to the next,
// and which events reach a handler by it. The motion fold (motion_fold.h)
// runs a copy of it ahead over a batch of events.
struct PointerTrack {
    // Buttons pressed over the frame and not yet released: while any is held,
    // the pointer is captured and movements anywhere are reported.
    std::uint32_t held = 0;
    // Where the last pointer movement was. A captured pointer is reported
    // again at the same place when it leaves and re-enters the window; that
    // is no movement.
    int last_x = INT_MIN;
    int last_y = INT_MIN;

    // A movement to (x, y), in window coordinates: whether it reaches the handler.
    bool move(int x, int y);
    // A press of `button` at (x, y): whether it was over the frame (it is then held).
    bool press(int button, int x, int y);
    // A release: whether it makes a click (pressed over the frame, released over it).
    bool release(int button, int x, int y);
};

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

    const PointerTrack& pointer() const { return pointer_; }

private:
    anim::AnimState& state_;
    PointerTrack pointer_;
};

}  // namespace control
