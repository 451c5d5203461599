#include "app/window.h"

#include "app/desktop_window.h"
#ifdef SHORTSTROKE_WAYLAND
#include "app/wayland_window.h"
#endif

namespace app {

bool through_sdl([[maybe_unused]] WindowSystem system) {
#ifdef SHORTSTROKE_WAYLAND
    return system != WindowSystem::Wayland;
#else
    return true;
#endif
}

std::unique_ptr<Window> open_window([[maybe_unused]] WindowSystem system, anim::AnimState& state) {
#ifdef SHORTSTROKE_WAYLAND
    if (!through_sdl(system)) return std::make_unique<WaylandWindow>(state);
#endif
    return std::make_unique<DesktopWindow>(state);
}

}  // namespace app
