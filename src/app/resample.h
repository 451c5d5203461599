#pragma once
// A picture of 4-byte pixels made smaller (or larger) to another size.

#include <cstdint>

namespace app {

// Resamples `src` (src_w x src_h pixels, rows src_pitch bytes apart) to fill
// `dst` (dst_w x dst_h, rows dst_pitch bytes apart), each channel of the
// 4-byte pixels on its own.
void resample(const std::uint8_t* src, int src_w, int src_h, int src_pitch, std::uint8_t* dst, int dst_w, int dst_h,
              int dst_pitch);

}  // namespace app
