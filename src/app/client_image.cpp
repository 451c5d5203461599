/*
 * Paints the window's client area straight into a caller's pixel buffer. fill writes solid
 * rectangles of 4-byte blue-green-red-opaque pixels. draw_client_border uses it for the four face
 * strips around the display area, then for the sunken edge strips over them, with every coordinate
 * multiplied by scale. display_area gives the byte address where the caller then puts the frame.
 */
#include "app/client_image.h"

#include <cstddef>

#include "control/layout.h"

namespace app {
namespace {

using namespace control;

void fill(std::uint8_t* pixels, int pitch, int x, int y, int w, int h, Rgb colour) {
    for (int row = y; row < y + h; ++row) {
        // The row offset is computed in ptrdiff_t, so a tall buffer with a large pitch does not
        // overflow int before it is added to the pointer.
        std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(row) * pitch + static_cast<std::ptrdiff_t>(x) * 4;
        for (int i = 0; i < w; ++i, p += 4) {
            p[0] = colour.b;
            p[1] = colour.g;
            p[2] = colour.r;
            // The fourth byte is always written opaque, whatever the buffer's format does with it.
            p[3] = 0xFF;
        }
    }
}

}  // namespace

void draw_client_border(std::uint8_t* pixels, int pitch, int scale) {
    const int s = scale;
    const int x = kAreaX * s, y = kAreaY * s;
    const int w = anim::kFrameWidth * s, h = anim::kFrameHeight * s;
    const int width = kClientWidth * s, height = kClientHeight * s;
    // The face around the display area (the frame covers the rest), then the edge over it.
    fill(pixels, pitch, 0, 0, width, y, kFace);
    fill(pixels, pitch, 0, y + h, width, height - (y + h), kFace);
    fill(pixels, pitch, 0, y, x, h, kFace);
    fill(pixels, pitch, x + w, y, width - (x + w), h, kFace);
    // The edge strips come after the face so they lie over it; at scale 2 a strip of 1x10 logical
    // pixels fills 2x20 device pixels.
    for (const EdgeStrip& e : kSunkenEdge) fill(pixels, pitch, e.x * s, e.y * s, e.w * s, e.h * s, e.colour);
}

std::uint8_t* display_area(std::uint8_t* pixels, int pitch, int scale) {
    return pixels + static_cast<std::ptrdiff_t>(kAreaY * scale) * pitch +
           static_cast<std::ptrdiff_t>(kAreaX * scale) * 4;
}

}  // namespace app
