#pragma once
// The process environment: the window system it offers, and every variable
// the program sets for itself, settled once before any thread starts.

#include <optional>
#include <string>

namespace app {

// What the program's window opens on.
enum class WindowSystem {
    X11,
    Wayland,
    Other,    // a driver SDL_VIDEODRIVER names besides those two (the tests' offscreen one); Windows' own
    Nothing,  // nothing to open it on: neither DISPLAY nor WAYLAND_DISPLAY set, and no driver named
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

// SDL_VIDEODRIVER's choice where set (x11, wayland; any other driver is
// SDL's). Else Wayland where the session is a Wayland one (WAYLAND_DISPLAY
// set, and XDG_SESSION_TYPE=wayland or no DISPLAY): its X server is Xwayland,
// which would draw the window once more on its way to the compositor and
// blow it up on a dense screen. Else X11 where DISPLAY is set, else Wayland
// where WAYLAND_DISPLAY is. A build without the program's own Wayland window
// prefers X11 wherever DISPLAY is set. On Windows, its own window system.
WindowSystem choose_window_system(const SessionEnv& env);

// The same from the process's environment.
WindowSystem choose_window_system();

// SDL's name for the video driver of X11 and Wayland; nullptr for the others.
const char* sdl_video_driver(WindowSystem system);

// Sets every environment variable the program changes, for a window on
// `system`. To be called first thing in main(), before any thread starts:
// glibc's setenv() may move the environment's array while another thread
// reads it (the decoding of frame 0 starts with TurboJPEG's own getenv()).
// Nothing else in the program writes the environment.
void settle_environment(WindowSystem system);

}  // namespace app
