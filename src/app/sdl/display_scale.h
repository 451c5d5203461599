#pragma once
// The SDL window's scale, read off the environment and the display.

struct SDL_Window;

namespace app {

// Before SDL starts. On Windows the program draws for the display's own
// pixels, monitor by monitor, rather than have Windows enlarge its picture.
void draw_in_device_pixels();

// The scale of a window not yet shown: SHORTSTROKE_SCALE, else the display's
// DPI. A bad value is one line on stderr.
int desktop_scale(SDL_Window* window);

}  // namespace app
