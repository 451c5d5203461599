#pragma once
// A picture of 4-byte pixels made another size with an area filter: each
// destination pixel is the mean of the source pixels its footprint covers,
// each weighted by how much of it the footprint covers. Exact where the
// ratio is a whole number (a 2:1 reduction is the plain mean of 2 x 2
// pixels), a flat colour stays that colour at any ratio, and a sharp edge
// stays sharp but for the one pixel it crosses. It serves for enlarging too
// (a source pixel then covers several destination pixels; only those its
// edges cross are blended). For a window at a fractional output scale, made
// once per frame from the 2x frames. Plain C++.

#include <cstdint>

namespace app {

// Each of the 4 bytes of a pixel is filtered alike, whatever the channel
// order. Pitches are in bytes, at least 4 x the width. Reads only the
// src_w x src_h pixels and writes only the dst_w x dst_h ones (never the
// padding of a row). Does nothing where a size is not positive.
void resample(const std::uint8_t* src, int src_w, int src_h, int src_pitch, std::uint8_t* dst, int dst_w, int dst_h,
              int dst_pitch);

}  // namespace app
