#pragma once
// Translates SDL's events into the display area's handler calls.

#include <SDL.h>

#include <climits>
#include <cstdint>

#include "anim/state.h"
#include "app/handlers.h"

namespace app {

class Input {
public:
    explicit Input(anim::AnimState& state) : state_(state) {}

    // Runs the handlers an event calls for. Events that are not input are ignored.
    Outcome handle(const SDL_Event& e);

private:
    Outcome text(const char* utf8);
    void motion(int x, int y);
    Outcome button_down(const SDL_MouseButtonEvent& b);
    void button_up(const SDL_MouseButtonEvent& b);

    anim::AnimState& state_;
    // Buttons pressed over the frame and not yet released: while any is held,
    // the pointer is captured and movements anywhere are reported.
    std::uint32_t held_ = 0;
    // Where the last pointer movement was. SDL repeats a position when the
    // captured pointer leaves and re-enters the window; that is no movement.
    int last_x_ = INT_MIN;
    int last_y_ = INT_MIN;
};

}  // namespace app
