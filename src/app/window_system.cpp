#include "app/window_system.h"

#include <cstdlib>

namespace app {
namespace {

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string{value};
}

}  // namespace

WindowSystem choose_window_system([[maybe_unused]] const SessionEnv& env) {
#ifdef SHORTSTROKE_WAYLAND
    if (env.sdl_videodriver) return *env.sdl_videodriver == "wayland" ? WindowSystem::Wayland : WindowSystem::Sdl;
    // Where both displays are offered a Wayland session's X server is
    // Xwayland, which draws the window once more on its way to the compositor.
    if (env.wayland_display && (env.session_type == "wayland" || !env.display)) return WindowSystem::Wayland;
#endif
    return WindowSystem::Sdl;
}

WindowSystem choose_window_system() {
    return choose_window_system(
        {env("SDL_VIDEODRIVER"), env("WAYLAND_DISPLAY"), env("DISPLAY"), env("XDG_SESSION_TYPE")});
}

}  // namespace app
