#pragma once
// The window's client area as plain pixels, for a window system that is handed
// whole pictures (Wayland's shared-memory buffers): the face colour and the
// sunken edge around the display area, where the frame then goes.

#include <cstdint>

namespace app {

// Draws all of the client area but the display area, at `scale` device pixels
// to a logical one, into BGRX pixels (blue first in memory: XRGB8888) in rows
// `pitch` bytes apart: kClientWidth x kClientHeight times `scale`.
void draw_client_border(std::uint8_t* pixels, int pitch, int scale);

// Where the display area's top-left pixel lies in such pixels.
std::uint8_t* display_area(std::uint8_t* pixels, int pitch, int scale);

}  // namespace app
