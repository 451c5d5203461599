#pragma once
// Plain pixel work for windows that are handed whole pictures: the client
// area's border, what differs between two frames, and a picture made another
// size. Links no window library.

#include <array>
#include <cstdint>
#include <vector>

#include "anim/state.h"

namespace app {

// Draws all of the client area but the display area, at `scale` device pixels
// to a logical one, into BGRX pixels (blue first in memory: XRGB8888) in rows
// `pitch` bytes apart: kClientWidth x kClientHeight times `scale`.
void draw_client_border(std::uint8_t* pixels, int pitch, int scale);

// Where the display area's top-left pixel lies in such pixels.
std::uint8_t* display_area(std::uint8_t* pixels, int pitch, int scale);

// How a screen lays out a pixel in memory: its size, where each colour's
// bits lie, and the order of its bytes.
struct PixelFormat {
    int bits_per_pixel = 32;  // 16 or 32
    std::uint32_t red_mask = 0xff0000, green_mask = 0xff00, blue_mask = 0xff;
    bool big_endian = false;

    int bytes_per_pixel() const;
    // The value of a pixel of that colour, 8 bits a channel rounded to the format's.
    std::uint32_t pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
    // BGRX pixels (blue first in memory) are already in this format.
    bool is_bgrx() const;
};

// BGRX pixels, `width` x `height` in rows `pitch` bytes apart, into `format`
// in rows `out_pitch` bytes apart; each channel rounded to its bits.
void convert_pixels(const std::uint8_t* bgrx, int width, int height, int pitch, const PixelFormat& format,
                    std::uint8_t* out, int out_pitch);

// Which parts of the picture change from one frame to another, so that a
// window copies only those: about half of each frame is the same still
// background and frame as the one before it. Plain C++; each frame is
// summed up tile by tile as it is made ready, and the pixels are not kept.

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

// A picture of 4-byte pixels made another size with an area filter: each
// destination pixel is the mean of the source pixels its footprint covers,
// each weighted by how much of it the footprint covers. Exact where the
// ratio is a whole number (a 2:1 reduction is the plain mean of 2 x 2
// pixels), a flat colour stays that colour at any ratio, and a sharp edge
// stays sharp but for the one pixel it crosses. It serves for enlarging too
// (a source pixel then covers several destination pixels; only those its
// edges cross are blended). For a window at a fractional output scale, made
// once per frame from the 2x frames.
//
// Each of the 4 bytes of a pixel is filtered alike, whatever the channel
// order. Pitches are in bytes, at least 4 x the width. Reads only the
// src_w x src_h pixels and writes only the dst_w x dst_h ones (never the
// padding of a row). Does nothing where a size is not positive.
void resample(const std::uint8_t* src, int src_w, int src_h, int src_pitch, std::uint8_t* dst, int dst_w, int dst_h,
              int dst_pitch);

}  // namespace app
