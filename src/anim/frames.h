#pragma once
// Decoded frames and the frame table the loop shows them from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "anim/state.h"

namespace anim {

inline constexpr int kFrameWidth = 512;
inline constexpr int kFrameHeight = 384;

// Byte order of one 4-byte pixel in memory, as the window's surface stores it,
// so that showing a frame is a plain copy.
enum class PixelOrder { RGBX, BGRX, XRGB, XBGR };

// One decoded picture, 24-bit colour in 4-byte pixels, rows packed: 512 x 384,
// or twice that in each direction for a screen of twice the density.
struct Frame {
    PixelOrder order = PixelOrder::BGRX;
    int width = 0;
    int height = 0;
    // `height` rows of pitch() bytes; empty where the window keeps the picture
    // itself (in the display server, in memory shared with the compositor).
    std::vector<std::uint8_t> pixels;
    // Which stored frame this is: a window that keeps its own copy of each
    // finds it by this.
    int slot = -1;

    int pitch() const { return width * 4; }
};

// The frame table: slot s holds frame s.
using FrameTable = std::array<Frame, kFrameCount>;

// A stored frame that is not a sound 512 x 384 JPEG picture.
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes one stored JPEG picture into the given pixel order. Throws FrameError
// for anything but a clean picture of 512 x 384 times `scale`: a corrupt frame
// is refused, never shown as garbage.
Frame decode_frame(std::span<const std::uint8_t> jpeg, PixelOrder order, int scale = 1);

// The same, into memory the caller owns: `pixels` holds 512 x 384 times
// `scale` pixels in rows `pitch` bytes apart (at least four bytes a pixel),
// so that a frame can land straight where it is shown from.
void decode_frame_into(std::span<const std::uint8_t> jpeg, PixelOrder order, int scale, std::uint8_t* pixels,
                       int pitch);

}  // namespace anim
