#pragma once
// Which window system the program opens its window on, from the session's
// environment.

#include <optional>
#include <string>

#include "app/window.h"

namespace app {

// The variables that decide; nullopt where one is unset or empty.
struct SessionEnv {
    std::optional<std::string> sdl_videodriver;  // SDL_VIDEODRIVER: "x11", "wayland", ...
    std::optional<std::string> wayland_display;  // WAYLAND_DISPLAY
    std::optional<std::string> display;          // DISPLAY
    std::optional<std::string> session_type;     // XDG_SESSION_TYPE: "wayland", "x11", ...
};

// The program's own Wayland window where the session is a Wayland one
// (WAYLAND_DISPLAY set, and XDG_SESSION_TYPE=wayland or no DISPLAY);
// SDL_VIDEODRIVER=wayland asks for it, any other driver named there (x11)
// for SDL. Everything else goes through SDL. A build without the Wayland
// window has SDL alone.
WindowSystem choose_window_system(const SessionEnv& env);

// The same from the process's environment.
WindowSystem choose_window_system();

}  // namespace app
