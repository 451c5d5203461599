#pragma once
// The window as an X11 client of the program's own, through XCB (window.h).

#include <memory>

#include "anim/state.h"
#include "app/window.h"

namespace app {

// Connects to the X server of DISPLAY; throws std::runtime_error naming what failed.
std::unique_ptr<Window> open_x11_window(anim::AnimState& state);

}  // namespace app
