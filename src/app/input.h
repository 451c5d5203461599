#pragma once
// Translates SDL's events into the display area's input.

#include <SDL.h>

#include "anim/state.h"
#include "app/area_input.h"
#include "app/handlers.h"

namespace app {

class Input {
public:
    explicit Input(anim::AnimState& state) : area_(state) {}

    // Runs the handlers an event calls for. Events that are not input are ignored.
    Outcome handle(const SDL_Event& e);

private:
    AreaInput area_;
};

}  // namespace app
