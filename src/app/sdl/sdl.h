#pragma once
// The window through SDL, on Windows: SDL's video, and the window on it.

#include <memory>

#include "anim/state.h"
#include "app/window.h"

namespace app {

// SDL's video must be running (SdlVideo, app/sdl/video.h).
std::unique_ptr<Window> open_sdl_window(anim::AnimState& state);

}  // namespace app
