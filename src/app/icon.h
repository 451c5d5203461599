#pragma once
// The window icon: the desktop icon's pixels, built into the program.

#include <SDL.h>

namespace app {

namespace icon_data {
// Generated at build time from assets/icons (see src/CMakeLists.txt): 8-bit
// RGBA, rows packed, top row first.
extern const int width;
extern const int height;
extern const unsigned char rgba[];
}  // namespace icon_data

// Gives the window the program's icon. A failure leaves the default icon: the
// program works the same without it.
void set_window_icon(SDL_Window* window);

}  // namespace app
