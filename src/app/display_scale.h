#pragma once
// The window's scale read off the environment and the display; the choice
// itself is made in app/scale.h.

#include <optional>

struct SDL_Window;

namespace app {

// Before SDL starts. On Windows the program draws for the display's own
// pixels, monitor by monitor, rather than have Windows enlarge its picture.
void draw_in_device_pixels();

// The scale of a window not yet shown, on a window system where the program
// scales for itself (X11, Windows): SHORTSTROKE_SCALE, else GDK_SCALE, the
// Xft.dpi X resource or the display's DPI. A bad value of either variable is
// one line on stderr.
int desktop_scale(SDL_Window* window);

// SHORTSTROKE_SCALE where it is set to a valid scale, for a window system
// whose own scale it overrides (Wayland's output scale); a bad value is one
// line on stderr.
std::optional<int> user_scale();

}  // namespace app
