#pragma once
// What the process environment says: the window system to open the window
// on, and the scale the user or the desktop asks for. Every variable the
// program reads is read here (docs/shortstroke.1 lists them).

#include <functional>
#include <optional>
#include <string>

namespace app {

// What the program's window opens on.
enum class WindowSystem {
    X11,
    Wayland,
    Other,    // the platform's own (Windows)
    Nothing,  // nothing to open it on: neither DISPLAY nor WAYLAND_DISPLAY set
};

// The value of environment variable `name`; nullptr where it is unset or empty.
const char* env(const char* name);

// The variables that decide; nullopt where one is unset or empty.
struct SessionEnv {
    std::optional<std::string> sdl_videodriver;  // SDL_VIDEODRIVER: "x11", "wayland", ...
    std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
    std::optional<std::string> display;          // DISPLAY
    std::optional<std::string> session_type;     // XDG_SESSION_TYPE: "wayland", "x11", ...
};

// SDL_VIDEODRIVER's choice where it names x11 or wayland, as for the SDL
// programs of the desktop (any other value is left alone). Else Wayland where
// the session is a Wayland one (WAYLAND_DISPLAY set, and
// XDG_SESSION_TYPE=wayland or no DISPLAY): its X server is Xwayland, which
// would draw the window once more on its way to the compositor and blow it up
// on a dense screen. Else X11 where DISPLAY is set, else Wayland where
// WAYLAND_DISPLAY is. A build without the program's own Wayland window
// prefers X11 wherever DISPLAY is set. On Windows, its own window system.
WindowSystem choose_window_system(const SessionEnv& env);

// The same from the process's environment.
WindowSystem choose_window_system();

// The scale a window on X11 is drawn at: SHORTSTROKE_SCALE, else GDK_SCALE,
// else what `xft_dpi` reads off the desktop (asked only when nothing before
// it decides). A bad value of a variable is one line on stderr.
int desktop_scale(const std::function<std::optional<std::string>()>& xft_dpi);

// SHORTSTROKE_SCALE where it is set to a valid scale, for a window system
// whose own scale it overrides (Wayland's output scale); a bad value is one
// line on stderr.
std::optional<int> user_scale();

}  // namespace app
