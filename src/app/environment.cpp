/*
 * Reads the process environment: which window system the window opens on, and the scale to draw
 * at. The two-argument choose_window_system decides from a SessionEnv alone, so it can be fed any
 * values; the no-argument one fills it from the real variables. Both scale functions hand their
 * sources to choose_scale and print its warnings to stderr through reported.
 */
#include "app/environment.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/scale.h"

namespace app {

const char* env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

namespace {

std::optional<std::string> env_string(const char* name) {
    if (const char* value = env(name)) return value;
    return std::nullopt;
}

int reported(const ScaleChoice& choice) {
    for (const std::string& line : choice.warnings) std::fprintf(stderr, "shortstroke: %s\n", line.c_str());
    return choice.scale;
}

}  // namespace

WindowSystem choose_window_system([[maybe_unused]] const SessionEnv& env) {
#ifdef _WIN32
    return WindowSystem::Other;
#else
    // Inside this function env names the parameter, not the env function above.
    if (env.sdl_videodriver) {
        // Taken in any case, as SDL takes it.
        if (strcasecmp(env.sdl_videodriver->c_str(), "x11") == 0) return WindowSystem::X11;
        if (strcasecmp(env.sdl_videodriver->c_str(), "wayland") == 0) return WindowSystem::Wayland;
    }
#ifdef SHORTSTROKE_WAYLAND
    // With DISPLAY=:0, WAYLAND_DISPLAY set and XDG_SESSION_TYPE=x11 this fails, and the next line
    // picks X11.
    if (env.wayland_display && (env.session_type == "wayland" || !env.display)) return WindowSystem::Wayland;
#endif
    if (env.display) return WindowSystem::X11;
    if (env.wayland_display) return WindowSystem::Wayland;
    return WindowSystem::Nothing;
#endif
}

WindowSystem choose_window_system() {
    return choose_window_system({env_string("SDL_VIDEODRIVER"), env_string("WAYLAND_DISPLAY"), env_string("DISPLAY"),
                                 env_string("XDG_SESSION_TYPE")});
}

int desktop_scale(const std::function<std::optional<std::string>()>& xft_dpi) {
    ScaleSources from{env_string("SHORTSTROKE_SCALE"), env_string("GDK_SCALE"), std::nullopt, std::nullopt};
    // xft_dpi is called only when the variables alone give the default, so the desktop is not
    // asked otherwise.
    if (choose_scale(from).source == ScaleSource::Default) from.xft_dpi = xft_dpi();
    return reported(choose_scale(from));
}

std::optional<int> user_scale() {
    const ScaleChoice choice = choose_scale(
        {env_string("SHORTSTROKE_SCALE"), std::nullopt, std::nullopt, std::nullopt});
    // Warnings are printed even when the value is then discarded.
    reported(choice);
    if (choice.source != ScaleSource::User) return std::nullopt;
    return choice.scale;
}

}  // namespace app
