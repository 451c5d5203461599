#pragma once
// The program on the desktop: the animation state its handlers write, the
// frame table, and the window that shows them.

#include "anim/frames.h"
#include "anim/state.h"
#include "app/desktop_window.h"
#include "app/input.h"

namespace app {

class Program {
public:
    // Opens the window; throws SdlError naming what failed.
    Program();

    // Fills the frame table and runs the animation until the user ends the program.
    void run();

    // The two halves of run(), apart for tests: load() returns false when
    // the user ended the program while frames were loading.
    bool load();
    void animate();

    DesktopWindow& window() { return window_; }
    anim::AnimState& state() { return state_; }
    const anim::FrameTable& frames() const { return frames_; }

private:
    anim::AnimState state_;
    anim::FrameTable frames_;
    Input input_{state_};
    DesktopWindow window_{input_};
    // For tests: loading stops after frame 0 until the program is ended, so
    // that an end request meets loading for certain.
    bool hold_loading_ = false;
};

}  // namespace app
