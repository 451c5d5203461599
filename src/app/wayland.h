#pragma once
// The little the program asks of Wayland beyond what SDL does.

#include <SDL.h>

namespace app {

// SDL turns a failed connection to the compositor (it went away, say) into a
// quit request. Called on a quit request: where the window is on Wayland and
// its connection has failed, ends the program with one line on stderr and
// status 1, as a lost X server does; otherwise returns.
void end_if_wayland_lost(SDL_Window* window);

}  // namespace app
