#pragma once
// The program on the desktop: the animation state its handlers write, the
// frame table, and the window that shows them.

#include <memory>

#include "anim/frames.h"
#include "anim/state.h"
#include "app/frame_source.h"
#include "app/window.h"

namespace app {

class Program {
public:
    // Opens the window on `system`; throws naming what failed. Frames come
    // from `source` where given, else from one of the program's own.
    explicit Program(WindowSystem system = WindowSystem::Other, FrameSource* source = nullptr);

    // Fills the frame table and runs the animation until the user ends the program.
    void run();

    // The two halves of run(), apart for tests: load() returns false when
    // the user ended the program while frames were loading.
    bool load();
    void animate();

    Window& window() { return *window_; }
    anim::AnimState& state() { return state_; }
    const anim::FrameTable& frames() const { return frames_; }

private:
    anim::AnimState state_;
    anim::FrameTable frames_;
    std::unique_ptr<FrameSource> own_source_;
    FrameSource* source_;
    std::unique_ptr<Window> window_;
    // For tests: loading stops after frame 0 until the program is ended, so
    // that an end request meets loading for certain.
    bool hold_loading_ = false;
};

}  // namespace app
