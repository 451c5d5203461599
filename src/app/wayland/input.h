#pragma once
// The Wayland seat's keyboard and pointer as the display area's input: keys
// to typed characters through the compositor's keymap (and repeated while
// held, which Wayland leaves to its clients), the pointer over the window's
// surface in its logical pixels, clicks counted by the compositor's own time
// stamps. Everything goes to a control::AreaInput.

#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <optional>

#include "anim/state.h"
#include "app/wayland/key_repeat.h"
#include "control/area_input.h"
#include "control/click_count.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct wl_cursor_theme;

namespace app {

// The number AreaInput knows a pointer button by, as X numbers them
// (left 1, middle 2, right 3, the side buttons 4 and 5), from its Linux input
// code (BTN_LEFT ...); nullopt for one it does not count.
std::optional<int> pointer_button(std::uint32_t code);
// The logical pixel a surface position lies in: rounded down, also left of
// and above the surface, where a held button keeps reporting.
int surface_pixel(wl_fixed_t position);
// The cursor size XCURSOR_SIZE asks for (`value`, null where unset), in
// logical pixels: 24 where it says nothing usable, at most 256.
int cursor_size(const char* value);

class TitleBar;

class WaylandInput {
public:
    // Input over `surface` (the window's content) writes `state`. The seat is
    // the registry's global `name`; the cursor is a surface of `compositor`
    // with its pictures in `shm`.
    WaylandInput(anim::AnimState& state, wl_registry* registry, std::uint32_t name, std::uint32_t version,
                 wl_compositor* compositor, wl_surface* surface, wl_shm* shm);
    ~WaylandInput();
    WaylandInput(const WaylandInput&) = delete;
    WaylandInput& operator=(const WaylandInput&) = delete;

    // Whether the input asked to end the program (ESC, a double-click); later
    // input is then ignored.
    bool ending() const { return ending_; }
    // When a held key next repeats; nullopt while none is held.
    std::optional<KeyRepeat::Instant> repeat_due() const { return repeat_.deadline(); }
    // Types the repeats of the held key due by now.
    void repeat_keys();
    // Device pixels to the logical one at which the cursor is drawn (1 or 2):
    // the window's, which follows the output it is on. The cursor changes at once.
    void set_cursor_scale(int scale);
    // Where presses on the window's own title bar go; null where the
    // compositor draws the bar.
    void set_title_bar(TitleBar* bar) { bar_ = bar; }

private:
    static const wl_seat_listener kSeatListener;
    static const wl_keyboard_listener kKeyboardListener;
    static const wl_pointer_listener kPointerListener;

    void capabilities(std::uint32_t caps);
    void keymap(std::uint32_t format, int fd, std::uint32_t size);
    void key(std::uint32_t key, std::uint32_t state);
    void type(std::uint32_t key);
    void enter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    void motion(wl_fixed_t x, wl_fixed_t y);
    void button(std::uint32_t serial, std::uint32_t time, std::uint32_t code, std::uint32_t state);
    void show_cursor();
    void release_keyboard();
    void release_pointer();

    control::AreaInput area_;
    control::ClickCount clicks_;
    KeyRepeat repeat_;
    wl_compositor* compositor_;
    wl_surface* surface_;
    wl_shm* shm_;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keys_ = nullptr;
    bool pointer_here_ = false;  // the pointer is over the window's content
    bool pointer_on_bar_ = false;  // the pointer is over the window's own title bar
    int x_ = 0, y_ = 0;          // where it was last, in logical pixels of the surface it is over
    TitleBar* bar_ = nullptr;
    std::optional<std::uint32_t> enter_serial_;  // the pointer's last entry to one of the window's surfaces
    int cursor_scale_ = 1;
    std::map<int, wl_cursor_theme*> cursor_themes_;  // by scale, each loaded once
    wl_surface* cursor_surface_ = nullptr;  // the arrow at cursor_scale_
    int cursor_hot_x_ = 0, cursor_hot_y_ = 0;
    bool ending_ = false;
};

}  // namespace app
