#pragma once
// What Xlib would otherwise do on its own: report a failure in several lines
// (or, for a lost server, not at all) and exit.

#include <SDL.h>

#include <string>

namespace app {

// From now on an X protocol error (the window destroyed by another client,
// say) or a lost connection to the X server ends the program with one line
// on stderr and status 1.
void end_on_x_failures();

// Asks the X server not to send the window key releases. No handler uses
// them, and SDL looks through all input waiting behind each one (to tell a
// repeat from a release), which makes a flood of keys cost quadratic time.
void ignore_key_releases(SDL_Window* window);

// The window's visual as a person would name it ("depth 8, PseudoColor"),
// for a failure report; empty when the window is not on X11.
std::string describe_visual(SDL_Window* window);

}  // namespace app
