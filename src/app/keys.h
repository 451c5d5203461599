#pragma once
// Key presses as xkbcommon translates them, on X11 and on Wayland alike.

#include <cstdint>
#include <optional>

namespace app {

// The character a key press types, from its keysym and the character the
// keymap gives it: ESC by its keysym, and printable characters; nullopt for
// control characters, which no text input delivers.
std::optional<std::uint32_t> typed_character(std::uint32_t keysym, std::uint32_t utf32);

}  // namespace app
