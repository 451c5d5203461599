#pragma once
// The window's fixed layout, in pixels.

#include "anim/frames.h"

namespace app {

inline constexpr int kClientWidth = 516;
inline constexpr int kClientHeight = 386;
inline constexpr int kBorder = 2;  // sunken border of the display area
// The display area's client origin, where the frame's top-left pixel goes.
inline constexpr int kAreaX = kBorder;
inline constexpr int kAreaY = kBorder;

// True when a window point lies on the visible part of the display area's
// client area, which is exactly the frame.
constexpr bool over_frame(int x, int y) {
    return x >= kAreaX && x < kAreaX + anim::kFrameWidth && y >= kAreaY && y < kAreaY + anim::kFrameHeight;
}

inline constexpr char kCaption[] =
    "Vorlenk Short Stroke module       Use: SpaceBar + - / * mouse , .        ESC to Quit";

}  // namespace app
