#pragma once
// The window's fixed layout, in logical pixels. The numbers and the caption
// come from layout.json, which the web page's build and tests read as well.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "anim/frames.h"
#include "control/layout_data.h"

namespace control {

static_assert(kLayoutFrameWidth == anim::kFrameWidth && kLayoutFrameHeight == anim::kFrameHeight,
              "layout.json's frame is the frames' size");
static_assert(kClientWidth == anim::kFrameWidth + 2 * kBorder && kClientHeight == anim::kFrameHeight + kBorder,
              "the frame fills the client area inside the border (whose bottom edge lies below the window)");

// The display area's client origin, where the frame's top-left pixel goes.
inline constexpr int kAreaX = kBorder;
inline constexpr int kAreaY = kBorder;

// True when a window point lies on the visible part of the display area's
// client area, which is exactly the frame.
constexpr bool over_frame(int x, int y) {
    return x >= kAreaX && x < kAreaX + anim::kFrameWidth && y >= kAreaY && y < kAreaY + anim::kFrameHeight;
}

// The classic sunken edge around the display area: shadow above and to the
// left, light below and to the right, two tones deep, drawn in this order over
// the face colour. The bottom edge lies below the window.
struct Rgb {
    std::uint8_t r, g, b;
};
struct EdgeStrip {
    int x, y, w, h;
    Rgb colour;
};
inline constexpr Rgb kFace{212, 208, 200};
inline constexpr EdgeStrip kSunkenEdge[] = {
    {0, 0, kClientWidth, 1, {128, 128, 128}},                  // outer top
    {0, 0, 1, kClientHeight, {128, 128, 128}},                 // outer left
    {1, 1, kClientWidth - 2, 1, {64, 64, 64}},                 // inner top
    {1, 1, 1, kClientHeight - 1, {64, 64, 64}},                // inner left
    {kClientWidth - 1, 0, 1, kClientHeight, {255, 255, 255}},  // outer right
    {kClientWidth - 2, 1, 1, kClientHeight - 1, kFace},        // inner right
};

// Everything of a client area `width` x `height` device pixels at `scale`
// but the frame, as strips to fill in this order: the face colour around the
// display area (a window made larger than ours shows it), then the sunken
// edge over it, each strip `scale` times as long and thick.
inline std::array<EdgeStrip, 4 + std::size(kSunkenEdge)> border_strips(int width, int height, int scale) {
    const int x = kAreaX * scale, y = kAreaY * scale;
    const int w = anim::kFrameWidth * scale, h = anim::kFrameHeight * scale;
    std::array<EdgeStrip, 4 + std::size(kSunkenEdge)> strips{{
        {0, 0, width, y, kFace},
        {0, y + h, width, std::max(0, height - (y + h)), kFace},
        {0, y, x, h, kFace},
        {x + w, y, std::max(0, width - (x + w)), h, kFace},
    }};
    std::transform(std::begin(kSunkenEdge), std::end(kSunkenEdge), strips.begin() + 4, [scale](const EdgeStrip& e) {
        return EdgeStrip{e.x * scale, e.y * scale, e.w * scale, e.h * scale, e.colour};
    });
    return strips;
}

}  // namespace control
