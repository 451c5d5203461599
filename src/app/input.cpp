#include "app/input.h"

#include <algorithm>

#include "app/layout.h"

namespace app {
namespace {

std::uint32_t bit(Uint8 button) { return button < 32 ? std::uint32_t{1} << button : 0; }

// A window coordinate relative to the display area. A captured pointer may
// report any int, so the offset is taken wide and held to the int range.
int from_area(int v, int origin) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(v) - origin, INT_MIN, INT_MAX));
}

}  // namespace

Outcome Input::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
        // ESC types no text, so it comes from its key event.
        if (e.key.keysym.sym == SDLK_ESCAPE) return key_press(state_, 27);
        return Outcome::Continue;
    case SDL_TEXTINPUT:
        return text(e.text.text);
    case SDL_MOUSEMOTION:
        motion(e.motion.x, e.motion.y);
        return Outcome::Continue;
    case SDL_MOUSEBUTTONDOWN:
        return button_down(e.button);
    case SDL_MOUSEBUTTONUP:
        button_up(e.button);
        return Outcome::Continue;
    default:
        return Outcome::Continue;
    }
}

Outcome Input::text(const char* utf8) {
    // One handler call per character. Characters beyond 16 bits cannot be
    // typed into the handler and are skipped, as are malformed bytes. Overlong
    // forms are malformed too: decoded, one of them would be an ESC or a
    // command that no key sent.
    constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};  // by continuation bytes
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        int extra = 0;
        std::uint32_t code = *p;
        if (code >= 0xF8) {
            ++p;  // no UTF-8 sequence starts so
            continue;
        } else if (code >= 0xF0) {
            extra = 3;
            code &= 0x07;
        } else if (code >= 0xE0) {
            extra = 2;
            code &= 0x0F;
        } else if (code >= 0xC0) {
            extra = 1;
            code &= 0x1F;
        } else if (code >= 0x80) {
            ++p;  // a stray continuation byte
            continue;
        }
        ++p;
        bool whole = true;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                whole = false;
                break;
            }
            code = (code << 6) | (*p & 0x3F);
        }
        if (!whole || code < kLeast[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0xFFFF) continue;
        if (key_press(state_, static_cast<int>(code)) == Outcome::End) return Outcome::End;
    }
    return Outcome::Continue;
}

void Input::motion(int x, int y) {
    if (x == last_x_ && y == last_y_) return;
    last_x_ = x;
    last_y_ = y;
    if (held_ == 0 && !over_frame(x, y)) return;
    mouse_move(state_, to_units(from_area(x, kAreaX), from_area(y, kAreaY)));
}

Outcome Input::button_down(const SDL_MouseButtonEvent& b) {
    if (!over_frame(b.x, b.y)) return Outcome::Continue;
    held_ |= bit(b.button);
    // The second press of a double-click; its first press and release have clicked already.
    if (b.clicks == 2) return Outcome::End;
    return Outcome::Continue;
}

void Input::button_up(const SDL_MouseButtonEvent& b) {
    const bool pressed_here = (held_ & bit(b.button)) != 0;
    held_ &= ~bit(b.button);
    if (pressed_here && over_frame(b.x, b.y)) click(state_);
}

}  // namespace app
