/*
 * Maps an xkbcommon key press to the character it types, keeping ESC and dropping control
 * characters and DEL.
 */
#include "app/keys.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include "control/handlers.h"

namespace app {

std::optional<std::uint32_t> typed_character(std::uint32_t keysym, std::uint32_t utf32) {
    if (keysym == XKB_KEY_Escape) return control::kEscape;
    if (utf32 < 0x20 || utf32 == 0x7F) return std::nullopt;
    return utf32;
}

}  // namespace app
