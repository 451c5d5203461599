/*
 * Paints the client area's border strips into BGRX pixels at a given scale and finds the display
 * area's origin in them; both take byte pitches and 4-byte pixels.
 */
#include "app/pixels/pixels.h"

#include <cstddef>

#include "control/layout.h"

namespace app {
namespace {

using namespace control;

void fill(std::uint8_t* pixels, int pitch, int x, int y, int w, int h, Rgb colour) {
    for (int row = y; row < y + h; ++row) {
        std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(row) * pitch + static_cast<std::ptrdiff_t>(x) * 4;
        for (int i = 0; i < w; ++i, p += 4) {
            // Blue, green, red, then an opaque fourth byte: the BGRX layout pixels.h describes.
            p[0] = colour.b;
            p[1] = colour.g;
            p[2] = colour.r;
            p[3] = 0xFF;
        }
    }
}

}  // namespace

void draw_client_border(std::uint8_t* pixels, int pitch, int scale) {
    for (const EdgeStrip& e : border_strips(kClientWidth * scale, kClientHeight * scale, scale))
        fill(pixels, pitch, e.x, e.y, e.w, e.h, e.colour);
}

std::uint8_t* display_area(std::uint8_t* pixels, int pitch, int scale) {
    // Casting before multiplying keeps the row offset in ptrdiff_t, so row times pitch cannot
    // overflow int.
    return pixels + static_cast<std::ptrdiff_t>(kAreaY * scale) * pitch +
           static_cast<std::ptrdiff_t>(kAreaX * scale) * 4;
}

}  // namespace app
