#pragma once
// Which of SDL's events are the display area's input, handed on as they come.

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "anim/state.h"
#include "control/area_input.h"
#include "control/click_count.h"
#include "control/handlers.h"

namespace app {

class Input {
public:
    explicit Input(anim::AnimState& state) : area_(state) {}

    // Pointer positions arrive in device pixels, `scale` of them to a logical
    // pixel of the layout; the display area sees logical ones.
    void set_scale(int scale) { scale_ = scale; }

    // Runs the handlers an input event calls for and says how it went;
    // nothing for an event that is not input (a window event, a quit request).
    // `time_ms` is when the window system says the event happened, on its
    // own millisecond clock: it tells a double-click from two clicks.
    std::optional<control::Outcome> handle(const SDL_Event& e, std::uint32_t time_ms);

private:
    control::AreaInput area_;
    control::ClickCount clicks_;
    int scale_ = 1;
};

}  // namespace app
