#pragma once
// The little the program asks of X11 beyond what SDL does.

#include <SDL.h>

#include <optional>
#include <string>

struct _XDisplay;

namespace app {

// From now on an X protocol error (the window destroyed by another client,
// say) or a lost connection to the X server ends the program with one line
// on stderr and status 1.
void end_on_x_failures();

// Changes which events the X server sends the window:
// - no key releases. No handler uses them, and SDL looks through all input
//   waiting behind each one (to tell a repeat from a release), which makes
//   a flood of keys cost quadratic time;
// - visibility changes, which SDL does not report, so that a window hidden
//   under others is not drawn (see obscured());
// - pointer movements once each, as core events.
// A run of pointer movements that piles up behind other events is then kept
// in compact form until SDL reaches it (see replay_backlog()).
void adjust_events(SDL_Window* window);

// Hands SDL the next movement of a run kept back, once it has reached the
// run or taken the movement before. Call for every SDL_SYSWMEVENT.
void replay_backlog(const SDL_Event& e);

// For an SDL_SYSWMEVENT carrying a visibility change: whether the window is
// now fully covered. Nothing for any other event.
std::optional<bool> obscured(const SDL_Event& e);

// The number by which the X server will know the next request on this connection.
unsigned long next_request(_XDisplay* display);

// For an SDL_SYSWMEVENT carrying an exposure: the number of the last request
// on the program's connection that the X server had carried out when it made
// the exposure. Nothing for any other event.
std::optional<unsigned long> exposed_after(const SDL_Event& e);

// For an SDL_SYSWMEVENT saying that the window's X window was destroyed, by
// another client: ends the program as an X error for the window would. The
// program may have nothing to send the window that would bring that error, not
// while the window is unmapped. (SDL may replace the X window it started with,
// for OpenGL say: that one's end is no news.)
void end_if_destroyed(const SDL_Event& e, SDL_Window* window);

// The window's visual as a person would name it ("depth 8, PseudoColor"),
// for a failure report; empty when the window is not on X11.
std::string describe_visual(SDL_Window* window);

// The window's X connection; null when the window is not on X11.
_XDisplay* x_display(SDL_Window* window);

// Sleeps until the X server has sent something or `ms` milliseconds have
// passed; at once when Xlib holds events that nobody has taken yet.
void wait_for_x(_XDisplay* display, int ms);

}  // namespace app
