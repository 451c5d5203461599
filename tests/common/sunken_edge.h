#pragma once
// The sunken edge around the picture as it must look, written out here apart
// from the layout's table of strips (control::kSunkenEdge), so that a wrong
// strip there shows as well as a wrong drawing: one logical pixel of grey 128
// above and to the left, inside it one of grey 64; on the right one of white
// outside one of the face colour; the bottom edge lies below the window. A
// device pixel has the colour of the logical pixel it lies in, at any scale.

#include <cstdint>

#include "control/layout.h"

namespace edge {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kOuterShadow{128, 128, 128}, kInnerShadow{64, 64, 64}, kLight{255, 255, 255}, kFace{212, 208, 200};

// The colour at a logical client-area point outside the picture.
constexpr Rgb expected(int x, int y) {
    constexpr int right = control::kClientWidth - 1;
    if (x == right) return kLight;
    if (x == 0 || y == 0) return kOuterShadow;
    if (x == right - 1) return kFace;
    if (x == 1 || y == 1) return kInnerShadow;
    return kFace;
}

// How many device pixels of a client area drawn at `scale` lie outside the
// picture and differ from the edge; `at(x, y)` is a device pixel's colour.
template <typename At>
int differences(int scale, At at) {
    int wrong = 0;
    for (int y = 0; y < control::kClientHeight * scale; ++y)
        for (int x = 0; x < control::kClientWidth * scale; ++x)
            if (!control::over_frame(x / scale, y / scale)) wrong += !(at(x, y) == expected(x / scale, y / scale));
    return wrong;
}

}  // namespace edge
