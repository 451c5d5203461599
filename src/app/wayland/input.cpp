/*
 * Turns the Wayland seat's keyboard and pointer into the program's input: keys become characters
 * through xkbcommon and the compositor's keymap, pointer motion and buttons go to the input area,
 * and presses on the title bar go to the bar. The seat's capabilities event fetches or drops each
 * device, and every listener forwards to a member through `self`. Once a character or click yields
 * End, `ending_` stays set and later presses, motions and buttons are dropped. Key repeat is kept
 * in `repeat_` and typed by repeat_keys(); the cursor surface is built on pointer entry and
 * rebuilt when the scale changes.
 */
#include "app/wayland/input.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>

#include "app/keys.h"
#include "app/wayland/title_bar.h"
#include "control/handlers.h"

namespace app {
namespace {

// The seat version whose events are handled here: 4 brings the keyboard's
// repeat rate, 5 the pointer's frames.
constexpr std::uint32_t kSeatVersion = 5;

// A proxy bound at a version that has the release request is released with it, an older one only
// destroyed; the pointer is then nulled, so a second call does nothing.
template <class T, void (*Release)(T*), void (*Destroy)(T*)>
void release_or_destroy(T*& object, std::uint32_t version_with_release) {
    if (object == nullptr) return;
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(object)) >= version_with_release)
        Release(object);
    else
        Destroy(object);
    object = nullptr;
}

}  // namespace

// Evdev codes to button numbers 1 to 5; any other button yields nothing, and button() ignores it.
std::optional<int> pointer_button(std::uint32_t code) {
    switch (code) {
    case BTN_LEFT:
        return 1;
    case BTN_MIDDLE:
        return 2;
    case BTN_RIGHT:
        return 3;
    case BTN_SIDE:
        return 4;
    case BTN_EXTRA:
        return 5;
    default:
        return std::nullopt;
    }
}

// Flooring keeps a position just left of or above the surface negative: -0.5 gives -1, where a
// plain cast would give 0.
int surface_pixel(wl_fixed_t position) { return static_cast<int>(std::floor(wl_fixed_to_double(position))); }

// Unset, non-numeric or non-positive text gives 24, anything above 256 gives 256; trailing text is
// ignored, so "32px" gives 32.
int cursor_size(const char* value) {
    constexpr long kUsual = 24, kLargest = 256;
    if (value == nullptr) return kUsual;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (end == value || n <= 0) return kUsual;
    return static_cast<int>(std::min(n, kLargest));
}

// ------------------------------------------------------------ the seat

const wl_seat_listener WaylandInput::kSeatListener = {
    .capabilities = [](void* self, wl_seat*,
                       std::uint32_t caps) { static_cast<WaylandInput*>(self)->capabilities(caps); },
    .name = [](void*, wl_seat*, const char*) {},
};

WaylandInput::WaylandInput(anim::AnimState& state, wl_registry* registry, std::uint32_t name, std::uint32_t version,
                           wl_compositor* compositor, wl_surface* surface, wl_shm* shm)
    : area_{state}, compositor_{compositor}, surface_{surface}, shm_{shm} {
    // The context ignores default include paths and environment names: keymaps are built only from
    // the text the compositor sends.
    xkb_ = xkb_context_new(
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
    // Bound at the compositor's version or kSeatVersion, whichever is lower; keyboard and pointer
    // come later, from the capabilities event.
    seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
    wl_seat_add_listener(seat_, &kSeatListener, this);
}

// Devices go before the seat they came from, and the cursor surface before the themes whose buffer
// it shows.
WaylandInput::~WaylandInput() {
    release_keyboard();
    release_pointer();
    if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
    for (const auto& [scale, theme] : cursor_themes_)
        if (theme != nullptr) wl_cursor_theme_destroy(theme);
    release_or_destroy<wl_seat, wl_seat_release, wl_seat_destroy>(seat_, WL_SEAT_RELEASE_SINCE_VERSION);
    if (xkb_ != nullptr) xkb_context_unref(xkb_);
}

// The event can come again: a device is fetched only while none is held and released once the seat
// loses it, so repeating the same bits changes nothing.
void WaylandInput::capabilities(std::uint32_t caps) {
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    } else if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) == 0) {
        release_keyboard();
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) != 0 && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &kPointerListener, this);
    } else if ((caps & WL_SEAT_CAPABILITY_POINTER) == 0) {
        release_pointer();
    }
}

// Repeat stops first, so no key repeats without a keyboard; the xkb state goes before the keymap
// it was built from, and both are nulled.
void WaylandInput::release_keyboard() {
    repeat_.stop();
    release_or_destroy<wl_keyboard, wl_keyboard_release, wl_keyboard_destroy>(keyboard_,
                                                                              WL_KEYBOARD_RELEASE_SINCE_VERSION);
    if (keys_ != nullptr) xkb_state_unref(keys_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    keys_ = nullptr;
    keymap_ = nullptr;
}

// With no enter serial left, set_cursor_scale() sets no cursor until the pointer enters again.
void WaylandInput::release_pointer() {
    pointer_here_ = pointer_on_bar_ = false;
    enter_serial_.reset();
    release_or_destroy<wl_pointer, wl_pointer_release, wl_pointer_destroy>(pointer_, WL_POINTER_RELEASE_SINCE_VERSION);
}

// ------------------------------------------------------------ the keyboard

const wl_keyboard_listener WaylandInput::kKeyboardListener = {
    .keymap = [](void* self, wl_keyboard*, std::uint32_t format, int fd,
                 std::uint32_t size) { static_cast<WaylandInput*>(self)->keymap(format, fd, size); },
    .enter = [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    // Keys held as the focus goes stop repeating.
    .leave = [](void* self, wl_keyboard*, std::uint32_t,
                wl_surface*) { static_cast<WaylandInput*>(self)->repeat_.stop(); },
    .key = [](void* self, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
              std::uint32_t state) { static_cast<WaylandInput*>(self)->key(key, state); },
    .modifiers =
        [](void* self, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
           std::uint32_t locked, std::uint32_t group) {
            auto& input = *static_cast<WaylandInput*>(self);
            // Modifiers sent before any keymap have no state to update and are dropped.
            if (input.keys_ != nullptr) xkb_state_update_mask(input.keys_, depressed, latched, locked, 0, 0, group);
        },
    .repeat_info = [](void* self, wl_keyboard*, std::int32_t rate,
                      std::int32_t delay) { static_cast<WaylandInput*>(self)->repeat_.set_rate(rate, delay); },
};

void WaylandInput::keymap(std::uint32_t format, int fd, std::uint32_t size) {
    // Read-only and private: from version 7 of the seat the compositor may
    // hand out one shared copy to every client.
    void* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0
                     ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                     : MAP_FAILED;
    // The fd is closed whether the mapping worked or not; a mapping does not need it open.
    close(fd);
    if (text == MAP_FAILED) return;
    // The text's length runs to its first NUL, never past `size` bytes.
    xkb_keymap* map = xkb_keymap_new_from_buffer(xkb_, static_cast<const char*>(text),
                                                 strnlen(static_cast<const char*>(text), size),
                                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (map == nullptr) return;  // keys then type nothing, as without a keyboard
    // Only a keymap that compiled replaces the old one; its new state holds no modifiers until the
    // next modifiers event.
    if (keys_ != nullptr) xkb_state_unref(keys_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    keymap_ = map;
    keys_ = xkb_state_new(keymap_);
}

void WaylandInput::key(std::uint32_t key, std::uint32_t state) {
    // Every release, even after an end request, goes to the repeater so that the key stops
    // repeating; presses need a keymap and no end request.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) {
        repeat_.release(key);
        return;
    }
    if (keys_ == nullptr || ending_) return;
    // Evdev codes are the keymap's less 8.
    if (xkb_keymap_key_repeats(keymap_, key + 8)) repeat_.press(key, std::chrono::steady_clock::now());
    type(key);
}

// What the key types under the current modifiers; a key that typed_character() turns into no
// character does nothing.
void WaylandInput::type(std::uint32_t key) {
    const xkb_keycode_t code = key + 8;
    if (const auto c = typed_character(xkb_state_key_get_one_sym(keys_, code), xkb_state_key_get_utf32(keys_, code)))
        ending_ = area_.character(*c) == control::Outcome::End;
}

// Types the held key once for each repeat that repeat_.due() reports now, stopping early if a
// character ends the program or the keyboard was released.
void WaylandInput::repeat_keys() {
    for (int n = repeat_.due(std::chrono::steady_clock::now()); n > 0 && !ending_ && keys_ != nullptr; --n)
        type(repeat_.key());
}

// ------------------------------------------------------------ the pointer

const wl_pointer_listener WaylandInput::kPointerListener = {
    .enter = [](void* self, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                wl_fixed_t y) { static_cast<WaylandInput*>(self)->enter(serial, surface, x, y); },
    .leave =
        [](void* self, wl_pointer*, std::uint32_t, wl_surface*) {
            auto& input = *static_cast<WaylandInput*>(self);
            // After a leave, motions and buttons are ignored until the pointer enters again.
            input.pointer_here_ = input.pointer_on_bar_ = false;
            input.enter_serial_.reset();
        },
    .motion = [](void* self, wl_pointer*, std::uint32_t, wl_fixed_t x,
                 wl_fixed_t y) { static_cast<WaylandInput*>(self)->motion(x, y); },
    .button = [](void* self, wl_pointer*, std::uint32_t serial, std::uint32_t time, std::uint32_t code,
                 std::uint32_t state) { static_cast<WaylandInput*>(self)->button(serial, time, code, state); },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

// Only the window's surface and the title bar's count; the serial is kept because setting the
// cursor needs the latest entry's.
void WaylandInput::enter(std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    pointer_here_ = surface == surface_;
    pointer_on_bar_ = bar_ != nullptr && surface == bar_->surface();
    if (!pointer_here_ && !pointer_on_bar_) return;
    enter_serial_ = serial;
    show_cursor();
    // Where it entered is a movement to there, as on X.
    motion(x, y);
}

// The position is kept on the bar too, since bar presses and releases read x_ and y_, but only
// motion over the window reaches the input area.
void WaylandInput::motion(wl_fixed_t x, wl_fixed_t y) {
    if ((!pointer_here_ && !pointer_on_bar_) || ending_) return;
    x_ = surface_pixel(x);
    y_ = surface_pixel(y);
    if (pointer_here_) area_.motion(x_, y_);
}

// On the title bar, button events go to the bar at the last position, a press also with the seat
// and serial; elsewhere only inside the window.
void WaylandInput::button(std::uint32_t serial, std::uint32_t time, std::uint32_t code, std::uint32_t state) {
    const auto number = pointer_button(code);
    if (ending_ || !number) return;
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (pointer_on_bar_) {
        if (pressed)
            bar_->press(*number, seat_, serial, x_, y_);
        else
            bar_->release(*number, x_);
        return;
    }
    if (!pointer_here_) return;
    if (pressed) {
        // The press's own time stamp: presses read late still count as far apart as they were made.
        const int count = clicks_.press(*number, x_, y_, time);
        ending_ = area_.button_down(*number, x_, y_, count) == control::Outcome::End;
    } else {
        area_.button_up(*number, x_, y_);
    }
}

void WaylandInput::set_cursor_scale(int scale) {
    // A new scale drops the cursor surface made for the old one and puts a fresh one up at once if
    // the pointer is inside; otherwise the next entry builds it.
    if (scale == cursor_scale_) return;
    cursor_scale_ = scale;
    if (cursor_surface_ != nullptr) wl_surface_destroy(cursor_surface_);
    cursor_surface_ = nullptr;
    if (enter_serial_) show_cursor();
}

void WaylandInput::show_cursor() {
    // The arrow, from the desktop's cursor theme (or the library's own), at
    // the window's scale; each scale's theme loaded once.
    if (cursor_surface_ == nullptr) {
        // A theme that fails to load stays in the map as null, so it is not loaded again for that
        // scale and no cursor is set.
        auto [at, is_new] = cursor_themes_.try_emplace(cursor_scale_, nullptr);
        // The size grows with the scale: XCURSOR_SIZE unset at scale 2 loads a theme sized 48.
        if (is_new)
            at->second = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"),
                                              cursor_size(std::getenv("XCURSOR_SIZE")) * cursor_scale_, shm_);
        wl_cursor* cursor = at->second != nullptr ? wl_cursor_theme_get_cursor(at->second, "left_ptr") : nullptr;
        wl_buffer* buffer = cursor != nullptr && cursor->image_count > 0 ? wl_cursor_image_get_buffer(cursor->images[0])
                                                                         : nullptr;
        if (buffer == nullptr) return;
        const wl_cursor_image& image = *cursor->images[0];
        // A buffer scale must divide the picture's size (else the compositor
        // ends the connection): a theme without the larger size is shown as it is.
        const int scale = image.width % cursor_scale_ == 0 && image.height % cursor_scale_ == 0 ? cursor_scale_ : 1;
        cursor_surface_ = wl_compositor_create_surface(compositor_);
        wl_surface_attach(cursor_surface_, buffer, 0, 0);
        wl_surface_set_buffer_scale(cursor_surface_, scale);
        wl_surface_damage(cursor_surface_, 0, 0, INT32_MAX, INT32_MAX);
        wl_surface_commit(cursor_surface_);
        // The hotspot is given in surface pixels: a buffer shown at scale 2 with its hotspot at
        // 8,8 gets 4,4.
        cursor_hot_x_ = static_cast<int>(image.hotspot_x) / scale;
        cursor_hot_y_ = static_cast<int>(image.hotspot_y) / scale;
    }
    // Each entry sets the cursor again with its own serial, even when the surface already exists.
    wl_pointer_set_cursor(pointer_, *enter_serial_, cursor_surface_, cursor_hot_x_, cursor_hot_y_);
}

}  // namespace app
