/*
 * Resizes by copying, for each destination pixel, the 4 bytes of the source pixel under its
 * centre.
 */
#include "app/resample.h"

#include <cstring>

namespace app {

// For now the nearest source pixel to each destination pixel's centre.
void resample(const std::uint8_t* src, int src_w, int src_h, int src_pitch, std::uint8_t* dst, int dst_w, int dst_h,
              int dst_pitch) {
    for (int y = 0; y < dst_h; ++y) {
        // Centre doubled to stay whole, in 64 bits: y=0, src_h=4, dst_h=2 gives 1*4/4, row 1;
        // always below src_h.
        const int sy = static_cast<int>((2LL * y + 1) * src_h / (2LL * dst_h));
        const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(sy) * src_pitch;
        std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dst_pitch;
        for (int x = 0; x < dst_w; ++x) {
            const int sx = static_cast<int>((2LL * x + 1) * src_w / (2LL * dst_w));
            std::memcpy(out + 4 * x, row + 4 * sx, 4);
        }
    }
}

}  // namespace app
