#include "app/environment.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace app {

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

namespace {

#ifndef _WIN32
// True when the session offers a D-Bus: an address in the environment, or the
// per-user socket the bus library looks for without one.
bool session_bus_present() {
    if (env("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
    const char* runtime = env("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime != nullptr && stat((std::string{runtime} + "/bus").c_str(), &st) == 0;
}
#endif

}  // namespace

WindowSystem choose_window_system([[maybe_unused]] const SessionEnv& env) {
#ifdef _WIN32
    return WindowSystem::Other;
#else
    if (env.sdl_videodriver) {
        // SDL takes the driver's name in any case.
        if (strcasecmp(env.sdl_videodriver->c_str(), "x11") == 0) return WindowSystem::X11;
        if (strcasecmp(env.sdl_videodriver->c_str(), "wayland") == 0) return WindowSystem::Wayland;
        return WindowSystem::Other;
    }
#ifdef SHORTSTROKE_WAYLAND
    if (env.wayland_display && (env.session_type == "wayland" || !env.display)) return WindowSystem::Wayland;
#endif
    if (env.display) return WindowSystem::X11;
    if (env.wayland_display) return WindowSystem::Wayland;
    return WindowSystem::Nothing;
#endif
}

WindowSystem choose_window_system() {
    const auto get = [](const char* name) -> std::optional<std::string> {
        if (const char* value = env(name)) return value;
        return std::nullopt;
    };
    return choose_window_system(
        {get("SDL_VIDEODRIVER"), get("WAYLAND_DISPLAY"), get("DISPLAY"), get("XDG_SESSION_TYPE")});
}

const char* sdl_video_driver(WindowSystem system) {
    switch (system) {
    case WindowSystem::X11:
        return "x11";
    case WindowSystem::Wayland:
        return "wayland";
    default:
        return nullptr;
    }
}

void settle_environment([[maybe_unused]] WindowSystem system) {
    // The session bus and X's input method are Unix matters.
#ifndef _WIN32
    // SDL asks the session bus about input methods and the screen saver. With
    // no bus the bus library would autolaunch one: a fork and exec at every
    // start (a daemon left behind where dbus-launch is installed), and a leak
    // in its failure path. An address that connects nowhere spares all that.
    if (!session_bus_present()) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // SDL opens X's input method in the locale the environment names. Under a
    // UTF-8 locale that reads the whole compose table: a quarter of the
    // start-up CPU and 0.4 MB kept. Every key the program answers to is plain
    // ASCII, which the C locale types just as well, and nothing else here
    // depends on the locale.
    setenv("LC_ALL", "C", 1);
    // X's input method would also parse the locale's whole table of compose
    // sequences, none of which types a key the program answers to: most of the
    // input method's start-up time. (xkbcommon, on Wayland, cannot take
    // /dev/null for an empty table.)
    if (system == WindowSystem::X11) setenv("XCOMPOSEFILE", "/dev/null", 1);
#endif
}

}  // namespace app
