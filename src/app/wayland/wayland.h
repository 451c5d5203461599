#pragma once
// The window as a Wayland client of the program's own (window.h).

#include <memory>

#include "anim/state.h"
#include "app/window.h"

namespace app {

// Connects to the compositor of WAYLAND_DISPLAY; throws std::runtime_error naming what failed.
std::unique_ptr<Window> open_wayland_window(anim::AnimState& state);

}  // namespace app
