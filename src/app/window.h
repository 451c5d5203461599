#pragma once
// The program's window as the program sees it, whichever window system shows
// it: each frame made ready once, where showing it costs least, then shown by
// reference; input handed to the display area's rules as it comes.

#include <memory>

#include "anim/frames.h"
#include "anim/loop.h"
#include "anim/state.h"
#include "app/environment.h"
#include "app/frame_source.h"

namespace app {

class Window : public anim::View {
public:
    // The display's refresh period.
    virtual anim::Duration refresh() const = 0;
    // Makes stored frame `slot` ready to show, once: decoded from `source`
    // and kept where the window shows it from (the display server, memory
    // shared with the compositor, the window's own surface). Returns the
    // frame table's entry, which show() is later given.
    virtual anim::Frame prepare(int slot, FrameSource& source) = 0;
};

// Opens the window on `system`, a client of the program's own (x11/,
// wayland/, win32/). Its input writes `state`. Throws std::runtime_error
// naming what failed.
std::unique_ptr<Window> open_window(WindowSystem system, anim::AnimState& state);

}  // namespace app
