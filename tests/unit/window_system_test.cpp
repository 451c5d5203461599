// Which window system the program opens its window on, as a table of
// sessions.

#include <gtest/gtest.h>

#include "app/window_system.h"

namespace {

using app::SessionEnv;
using app::WindowSystem;

TEST(WindowSystem, NativeWaylandInAWaylandSessionElseSdl) {
    const std::nullopt_t none = std::nullopt;
#ifdef SHORTSTROKE_WAYLAND
    constexpr WindowSystem kWayland = WindowSystem::Wayland;
#else
    constexpr WindowSystem kWayland = WindowSystem::Sdl;  // a build without the Wayland window
#endif
    const struct {
        const char* name;
        SessionEnv env;
        WindowSystem system;
    } cases[] = {
        {"X11 alone", {none, none, ":0", none}, WindowSystem::Sdl},
        {"Wayland alone", {none, "wayland-0", none, none}, kWayland},
        {"Wayland alone, whatever the session says", {none, "wayland-0", none, "x11"}, kWayland},
        // Both displays: the session's own (Xwayland serves the other).
        {"both in a Wayland session", {none, "wayland-0", ":0", "wayland"}, kWayland},
        {"both in an X11 session", {none, "wayland-0", ":0", "x11"}, WindowSystem::Sdl},
        {"both, no session type", {none, "wayland-0", ":0", none}, WindowSystem::Sdl},
        {"an X11 session with no WAYLAND_DISPLAY", {none, none, ":0", "wayland"}, WindowSystem::Sdl},
        // SDL_VIDEODRIVER decides where it is set.
        {"x11 asked for in a Wayland session", {"x11", "wayland-0", ":0", "wayland"}, WindowSystem::Sdl},
        {"wayland asked for in an X11 session", {"wayland", "wayland-0", ":0", "x11"}, kWayland},
        {"SDL's offscreen driver", {"offscreen", "wayland-0", none, "wayland"}, WindowSystem::Sdl},
        // Nothing to open: SDL says so, in one line.
        {"no display", {none, none, none, none}, WindowSystem::Sdl},
    };
    for (const auto& c : cases) EXPECT_EQ(app::choose_window_system(c.env), c.system) << c.name;
}

}  // namespace
