/*
 * Converts BGRX pixels into a screen's pixel format: each 8-bit channel is scaled to the width of
 * its mask and shifted into place, and the combined value is written byte by byte in the format's
 * byte order.
 */
#include <bit>
#include <cstring>

#include "app/pixels/pixels.h"

namespace app {
namespace {

// An 8-bit channel into the bits of `mask`, rounded to the nearest value.
std::uint32_t to_mask(std::uint32_t value, std::uint32_t mask) {
    // A format without that colour gets none of it; this also keeps countr_zero from returning 32
    // as a shift.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t top = mask >> shift;
    // The +127 rounds: for a 5-bit mask of 0x1f and value 128, (128*31+127)/255 = 16.
    return ((value * top + 127) / 255) << shift;
}

}  // namespace

int PixelFormat::bytes_per_pixel() const { return bits_per_pixel / 8; }

std::uint32_t PixelFormat::pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    return to_mask(r, red_mask) | to_mask(g, green_mask) | to_mask(b, blue_mask);
}

bool PixelFormat::is_bgrx() const {
    return bits_per_pixel == 32 && red_mask == 0xff0000 && green_mask == 0xff00 && blue_mask == 0xff && !big_endian;
}

void convert_pixels(const std::uint8_t* bgrx, int width, int height, int pitch, const PixelFormat& format,
                    std::uint8_t* out, int out_pitch) {
    const int bytes = format.bytes_per_pixel();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = bgrx + static_cast<std::ptrdiff_t>(y) * pitch;
        std::uint8_t* to = out + static_cast<std::ptrdiff_t>(y) * out_pitch;
        for (int x = 0; x < width; ++x, from += 4, to += bytes) {
            // Source bytes lie blue, green, red, so they are passed in reverse.
            const std::uint32_t v = format.pixel(from[2], from[1], from[0]);
            for (int b = 0; b < bytes; ++b) {
                // A big-endian 16-bit value 0xF800 is stored F8 then 00; little-endian stores 00
                // first.
                const int shift = 8 * (format.big_endian ? bytes - 1 - b : b);
                to[b] = static_cast<std::uint8_t>(v >> shift);
            }
        }
    }
}

}  // namespace app
