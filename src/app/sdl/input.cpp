#include "app/sdl/input.h"

#include "app/scale.h"

namespace app {

using control::Outcome;

std::optional<Outcome> Input::handle(const SDL_Event& e, std::uint32_t time_ms) {
    switch (e.type) {
    case SDL_KEYDOWN:
        // ESC types no text, so it comes from its key event.
        if (e.key.keysym.sym == SDLK_ESCAPE) return area_.character(control::kEscape);
        return Outcome::Continue;
    case SDL_TEXTINPUT:
        return area_.text(e.text.text);
    case SDL_MOUSEMOTION:
        area_.motion(to_logical(e.motion.x, scale_), to_logical(e.motion.y, scale_));
        return Outcome::Continue;
    case SDL_MOUSEBUTTONDOWN: {
        // Counted here rather than by SDL, which times clicks by when it
        // reads them: a program that fell behind would take two clicks
        // seconds apart for a double-click.
        const int x = to_logical(e.button.x, scale_), y = to_logical(e.button.y, scale_);
        return area_.button_down(e.button.button, x, y, clicks_.press(e.button.button, x, y, time_ms));
    }
    case SDL_MOUSEBUTTONUP:
        area_.button_up(e.button.button, to_logical(e.button.x, scale_), to_logical(e.button.y, scale_));
        return Outcome::Continue;
    default:
        return std::nullopt;
    }
}

}  // namespace app
