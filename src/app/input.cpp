/*
 * Turns SDL's input events into calls on the display area's input, with every pointer position
 * brought from window pixels to logical ones through to_logical and scale_; any event that is not
 * input gives nullopt instead of an outcome.
 */
#include "app/input.h"

#include "app/scale.h"

namespace app {

using control::Outcome;

std::optional<Outcome> Input::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        // ESC types no text, so it comes from its key event.
        if (e.key.keysym.sym == SDLK_ESCAPE) return area_.character(control::kEscape);
        return Outcome::Continue;
    // Printable characters, including those typed with modifiers, arrive here as UTF-8 text rather
    // than as key events.
    case SDL_TEXTINPUT:
        return area_.text(e.text.text);
    case SDL_MOUSEMOTION:
        area_.motion(to_logical(e.motion.x, scale_), to_logical(e.motion.y, scale_));
        return Outcome::Continue;
    case SDL_MOUSEBUTTONDOWN:
        return area_.button_down(e.button.button, to_logical(e.button.x, scale_), to_logical(e.button.y, scale_),
                                 e.button.clicks);
    case SDL_MOUSEBUTTONUP:
        area_.button_up(e.button.button, to_logical(e.button.x, scale_), to_logical(e.button.y, scale_));
        return Outcome::Continue;
    default:
        return std::nullopt;
    }
}

}  // namespace app
