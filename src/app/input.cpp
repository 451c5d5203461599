#include "app/input.h"

namespace app {

using control::Outcome;

std::optional<Outcome> Input::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        // ESC types no text, so it comes from its key event.
        if (e.key.keysym.sym == SDLK_ESCAPE) return area_.character(control::kEscape);
        return Outcome::Continue;
    case SDL_TEXTINPUT:
        return area_.text(e.text.text);
    case SDL_MOUSEMOTION:
        area_.motion(e.motion.x, e.motion.y);
        return Outcome::Continue;
    case SDL_MOUSEBUTTONDOWN:
        return area_.button_down(e.button.button, e.button.x, e.button.y, e.button.clicks);
    case SDL_MOUSEBUTTONUP:
        area_.button_up(e.button.button, e.button.x, e.button.y);
        return Outcome::Continue;
    default:
        return std::nullopt;
    }
}

}  // namespace app
