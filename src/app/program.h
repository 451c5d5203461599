#pragma once
// The program on the desktop: the animation state its handlers write, the
// frame table, and the window that shows them.

#include <future>

#include "anim/frames.h"
#include "anim/state.h"
#include "app/desktop_window.h"
#include "app/input.h"

namespace app {

// Frame 0, decoded on a thread of its own from before SDL starts, while SDL
// opens the display and the window, at scale 1 in the pixel order windows
// almost always have. Destroying it waits for the thread.
class FirstFrame {
public:
    FirstFrame();
    // Waits for the frame; decodes it again where the window's pixels lie
    // otherwise or its scale is 2.
    anim::Frame take(anim::PixelOrder order, int scale);

private:
    std::future<anim::Frame> decoded_;
};

class Program {
public:
    // Opens the window; throws SdlError naming what failed. Frame 0 comes
    // from `first` where given, else it is decoded when loading starts.
    explicit Program(FirstFrame* first = nullptr);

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
    FirstFrame* first_;
    // For tests: loading stops after frame 0 until the program is ended, so
    // that an end request meets loading for certain.
    bool hold_loading_ = false;
};

}  // namespace app
