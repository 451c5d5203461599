#pragma once
// Which parts of the picture change from one frame to another, so that a
// window copies only those: about half of each frame is the same still
// background and frame as the one before it. Plain C++; each frame is
// summed up tile by tile as it is made ready, and the pixels are not kept.

#include <array>
#include <cstdint>
#include <vector>

#include "anim/state.h"

namespace app {

// A rectangle of pixels, relative to the frame's top-left corner.
struct PixelRect {
    int x, y, w, h;
    bool operator==(const PixelRect&) const = default;
};

class FrameDamage {
public:
    // Tiles are `tile` pixels square (the frame's edge tiles may be smaller).
    explicit FrameDamage(int tile = 16) : tile_{tile} {}

    // Sums up frame `slot`: `width` x `height` pixels of 4 bytes, rows `pitch` bytes apart.
    void add(int slot, const std::uint8_t* pixels, int width, int height, int pitch);
    // Whether frame `slot` has been summed up.
    bool has(int slot) const { return !tiles_.at(static_cast<std::size_t>(slot)).empty(); }

    // Where frame `to` differs from frame `from`, as rectangles in rows of
    // tiles from top to bottom, left to right within a row, none overlapping
    // (X11's YX-banded order); empty where they show the same picture. The
    // whole frame where either has not been summed up.
    std::vector<PixelRect> changed(int from, int to) const;

private:
    int tile_;
    int width_ = 0, height_ = 0;
    std::array<std::vector<std::uint64_t>, anim::kFrameCount> tiles_;  // a hash of each tile, row by row
};

}  // namespace app
