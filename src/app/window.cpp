#include "app/window.h"

#include "app/desktop_window.h"
#ifdef SHORTSTROKE_WAYLAND
#include "app/wayland_window.h"
#endif

namespace app {

std::unique_ptr<Window> open_window(WindowSystem system, anim::AnimState& state) {
#ifdef SHORTSTROKE_WAYLAND
    if (system == WindowSystem::Wayland) return std::make_unique<WaylandWindow>(state);
#else
    (void)system;
#endif
    return std::make_unique<DesktopWindow>(state);
}

}  // namespace app
