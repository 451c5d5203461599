#pragma once
// The stored frames as a window takes them: decoded in the pixel order and at
// the scale it shows them, frame 0 ahead of time on a thread of its own.

#include <cstdint>
#include <future>

#include "anim/frames.h"

namespace app {

class FrameSource {
public:
    // With `decode_ahead`, frame 0 is decoded at once on a thread of its own,
    // at scale 1 in the pixel order windows almost always have (BGRX), while
    // the window system opens the display and the window. Destroying the
    // source waits for the thread.
    explicit FrameSource(bool decode_ahead = true);

    // Stored frame `slot` decoded at `scale` (1 or 2) in `order`. Throws
    // anim::FrameError naming the slot of a damaged frame.
    anim::Frame decode(int slot, anim::PixelOrder order, int scale);
    // The same into memory of the caller's: rows `pitch` bytes apart.
    void decode_into(int slot, anim::PixelOrder order, int scale, std::uint8_t* pixels, int pitch);

private:
    std::future<anim::Frame> first_;
};

}  // namespace app
