#include "app/sdl/display_scale.h"

#include <SDL.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/scale.h"

namespace app {
namespace {

// SDL's reading of the environment: on Windows it sees what SDL_setenv set, where the C runtime's would not.
std::optional<std::string> env(const char* name) {
    const char* value = SDL_getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string{value};
}

}  // namespace

void draw_in_device_pixels() {
#ifdef _WIN32
    // Per monitor, so that a window moved to another monitor is told its DPI;
    // and SDL leaves sizes in pixels, which the program scales itself.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "0");
#endif
}

int desktop_scale(SDL_Window* window) {
    ScaleSources from{env("SHORTSTROKE_SCALE"), std::nullopt, std::nullopt, std::nullopt};
    float dpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display >= 0 && SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) == 0) from.display_dpi = dpi;
    const ScaleChoice choice = choose_scale(from);
    for (const std::string& line : choice.warnings) std::fprintf(stderr, "shortstroke: %s\n", line.c_str());
    return choice.scale;
}

}  // namespace app
