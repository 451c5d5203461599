#pragma once
// The title bar the window draws for itself where the compositor draws none:
// its picture and which part of it a point lies on. Plain pixel work, in
// logical pixels scaled at the edge.

#include <cstdint>

#include "control/layout.h"

namespace app {

// The bar lies over the client area, as wide as it.
inline constexpr int kTitleBarWidth = control::kClientWidth;
inline constexpr int kTitleBarHeight = 24;

enum class BarPart { Caption, Minimise, Close };

// The part of the bar at logical column `x` (a fixed window has no maximise
// button). The buttons take the bar's whole height, so that a press at the
// window's top edge still lands on one.
BarPart bar_part(int x);

// Draws the bar, kTitleBarWidth x kTitleBarHeight times `scale` (1 or 2), into
// BGRX pixels in rows `pitch` bytes apart: the caption on the bar's colour,
// which says whether the window is the active one, and the two buttons.
void draw_title_bar(std::uint8_t* pixels, int pitch, int scale, bool active);

}  // namespace app
