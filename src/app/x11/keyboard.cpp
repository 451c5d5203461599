/*
 * Follows the X server's keyboard through xkbcommon. The constructor sets up XKB on the
 * connection, asks for the core keyboard's new-keyboard, map and state events, and loads its
 * keymap and state. take() then takes in each XKB event: it reloads on a new map or new keycodes,
 * and copies the modifiers and group on a state change. typed() reads a key in that state. The
 * constructor throws when the first load() fails, so typed() always has a state to read.
 */
#include "app/x11/keyboard.h"

// The #undef right after limits the rename to this one header.
#define explicit explicit_  // xcb/xkb.h names a struct member so
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <stdexcept>

#include "app/keys.h"

namespace app {
namespace {

// Any of XKB's events: they share their first fields.
struct XkbEvent {
    std::uint8_t response_type;
    std::uint8_t xkb_type;
    std::uint16_t sequence;
    xcb_timestamp_t time;
    std::uint8_t device;
};

}  // namespace

X11Keyboard::X11Keyboard(xcb_connection_t* connection) : connection_{connection} {
    // first_event_ gets the extension's base event code, which take() later matches against.
    if (!xkb_x11_setup_xkb_extension(connection_, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &first_event_, nullptr))
        throw std::runtime_error{"the X server has no XKB extension"};
    // A negative id means the device could not be read.
    device_ = xkb_x11_get_core_keyboard_device_id(connection_);
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (device_ < 0 || context_ == nullptr) throw std::runtime_error{"cannot read the X server's keyboard"};
    // A new keyboard, a new layout, and every change of the modifiers and
    // the group: the state then follows the server's.
    constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                      XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    // Passed as both the parts to affect and the parts to report, so a map notify comes for a
    // change in any of these.
    constexpr std::uint16_t kMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                        XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                        XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                        XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    constexpr std::uint16_t kStateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                          XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                          XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    // Only keycode changes of a new keyboard are reported, which matches the one case that take()
    // reloads on.
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = kStateParts;
    details.stateDetails = kStateParts;
    xcb_xkb_select_events_aux(connection_, static_cast<xcb_xkb_device_spec_t>(device_), kEvents, 0, 0, kMapParts,
                              kMapParts, &details);
    load();
}

X11Keyboard::~X11Keyboard() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

void X11Keyboard::load() {
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context_, connection_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // A state is built only on a keymap that was read.
    xkb_state* state = keymap != nullptr ? xkb_x11_state_new_from_device(keymap, connection_, device_) : nullptr;
    if (state == nullptr) {
        // A keymap that cannot be read now keeps the one before (none at first).
        xkb_keymap_unref(keymap);
        if (state_ == nullptr) throw std::runtime_error{"cannot read the X server's keymap"};
        return;
    }
    // The old pair is released only once the new pair is complete, so a failed reload leaves
    // state_ and keymap_ unchanged and usable.
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
}

bool X11Keyboard::take(const xcb_generic_event_t& event) {
    // Masking clears the flag on events sent by another client. Every XKB event shares this one
    // code and is told apart by xkb_type.
    if ((event.response_type & 0x7f) != first_event_) return false;
    const auto& any = reinterpret_cast<const XkbEvent&>(event);
    // Another device's XKB event is still XKB's, so it counts as taken but changes nothing.
    if (any.device != device_) return true;
    switch (any.xkb_type) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_xkb_new_keyboard_notify_event_t&>(event);
        if (e.changed & XCB_XKB_NKN_DETAIL_KEYCODES) load();
        break;
    }
    case XCB_XKB_MAP_NOTIFY:
        load();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
        // The server's own modifier and group state replaces the local one wholesale, so no key
        // presses need replaying.
        xkb_state_update_mask(state_, e.baseMods, e.latchedMods, e.lockedMods,
                              static_cast<xkb_layout_index_t>(e.baseGroup),
                              static_cast<xkb_layout_index_t>(e.latchedGroup), e.lockedGroup);
        break;
    }
    default:
        break;
    }
    return true;
}

std::optional<std::uint32_t> X11Keyboard::typed(xcb_keycode_t keycode) const {
    return typed_character(xkb_state_key_get_one_sym(state_, keycode), xkb_state_key_get_utf32(state_, keycode));
}

}  // namespace app
