#include "control/area_input.h"

#include <algorithm>

#include "control/layout.h"

namespace control {
namespace {

std::uint32_t bit(int button) { return button >= 0 && button < 32 ? std::uint32_t{1} << button : 0; }

// A window coordinate relative to the display area. A captured pointer may
// report any int, so the offset is taken wide and held to the int range.
int from_area(int v, int origin) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(v) - origin, INT_MIN, INT_MAX));
}

}  // namespace

Outcome AreaInput::text(const char* utf8) {
    // Malformed bytes are skipped. Overlong forms are malformed too: decoded,
    // one of them would be an ESC or a command that no key sent.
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
        if (!whole || code < kLeast[extra]) continue;
        if (character(code) == Outcome::End) return Outcome::End;
    }
    return Outcome::Continue;
}

Outcome AreaInput::character(std::uint32_t code) {
    // Characters beyond 16 bits cannot be typed into the handler, and
    // surrogates are halves of such characters: both are skipped.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0xFFFF) return Outcome::Continue;
    return key_press(state_, static_cast<int>(code));
}

bool PointerTrack::move(int x, int y) {
    if (x == last_x && y == last_y) return false;
    last_x = x;
    last_y = y;
    return held != 0 || over_frame(x, y);
}

bool PointerTrack::press(int button, int x, int y) {
    if (!over_frame(x, y)) return false;
    held |= bit(button);
    return true;
}

bool PointerTrack::release(int button, int x, int y) {
    const bool pressed_here = (held & bit(button)) != 0;
    held &= ~bit(button);
    return pressed_here && over_frame(x, y);
}

void AreaInput::motion(int x, int y) {
    if (pointer_.move(x, y)) mouse_move(state_, to_units(from_area(x, kAreaX), from_area(y, kAreaY)));
}

Outcome AreaInput::button_down(int button, int x, int y, int clicks) {
    if (!pointer_.press(button, x, y)) return Outcome::Continue;
    // The second press of a double-click; its first press and release have clicked already.
    if (clicks == 2) return Outcome::End;
    return Outcome::Continue;
}

void AreaInput::button_up(int button, int x, int y) {
    if (pointer_.release(button, x, y)) click(state_);
}

}  // namespace control
