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
    std::vector<std::uint8_t> pixels;  // `height` rows of pitch() bytes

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

}  // namespace anim
