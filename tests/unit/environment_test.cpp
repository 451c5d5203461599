// Which window system the program opens its window on, as a table of
// sessions.

#include <gtest/gtest.h>

#include "app/environment.h"

namespace {

using app::SessionEnv;
using app::WindowSystem;

TEST(WindowSystem, WaylandInAWaylandSessionElseX11) {
    const std::nullopt_t none = std::nullopt;
#ifdef SHORTSTROKE_WAYLAND
    constexpr WindowSystem kWaylandSession = WindowSystem::Wayland;
#else
    constexpr WindowSystem kWaylandSession = WindowSystem::X11;  // a build without the Wayland window
#endif
    const struct {
        const char* name;
        SessionEnv env;
        WindowSystem system;
    } cases[] = {
        {"X11 alone", {none, none, ":0", none}, WindowSystem::X11},
        {"Wayland alone", {none, "wayland-0", none, none}, WindowSystem::Wayland},
        {"Wayland alone, whatever the session says", {none, "wayland-0", none, "x11"}, WindowSystem::Wayland},
        // Both displays: the session's own (Xwayland serves the other).
        {"both in a Wayland session", {none, "wayland-0", ":0", "wayland"}, kWaylandSession},
        {"both in an X11 session", {none, "wayland-0", ":0", "x11"}, WindowSystem::X11},
        {"both, no session type", {none, "wayland-0", ":0", none}, WindowSystem::X11},
        {"an X11 session with no WAYLAND_DISPLAY", {none, none, ":0", "wayland"}, WindowSystem::X11},
        // SDL_VIDEODRIVER decides where it names x11 or wayland, in any case.
        {"x11 asked for in a Wayland session", {"x11", "wayland-0", ":0", "wayland"}, WindowSystem::X11},
        {"X11 asked for", {"X11", "wayland-0", none, "wayland"}, WindowSystem::X11},
        {"wayland asked for in an X11 session", {"wayland", "wayland-0", ":0", "x11"}, WindowSystem::Wayland},
        {"another SDL driver is no choice", {"offscreen", "wayland-0", ":0", "x11"}, WindowSystem::X11},
        {"no display", {none, none, none, none}, WindowSystem::Nothing},
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        // Windows has one window system, whatever the variables say.
        EXPECT_EQ(app::choose_window_system(c.env), WindowSystem::Other) << c.name;
#else
        EXPECT_EQ(app::choose_window_system(c.env), c.system) << c.name;
#endif
    }
}

}  // namespace
