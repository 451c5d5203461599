#pragma once
// The X server's keyboard through xkbcommon, as on Wayland: the keymap and
// its state read from the server's XKB extension and kept up to date by its
// events, so that a key press types what the user's layout says.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace app {

class X11Keyboard {
public:
    // Asks for the XKB extension, and its events of the core keyboard.
    // Throws std::runtime_error where the server lacks the extension.
    explicit X11Keyboard(xcb_connection_t* connection);
    ~X11Keyboard();
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    // Whether `event` is one of XKB's: it is then taken in.
    bool take(const xcb_generic_event_t& event);
    // What a press of `keycode` types, in the state the keyboard is in.
    std::optional<std::uint32_t> typed(xcb_keycode_t keycode) const;

private:
    // The keymap and state of the core keyboard, afresh.
    void load();

    xcb_connection_t* connection_;
    std::uint8_t first_event_ = 0;
    std::int32_t device_ = -1;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

}  // namespace app
