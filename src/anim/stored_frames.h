#pragma once
// The JPEG pictures built into the executable, byte for byte: eighteen at
// 512x384, and the same eighteen at 1024x768 for high-density screens.

#include <cstdint>
#include <span>

namespace anim {

// The stored 512x384 picture of frame `slot` (0..17).
std::span<const std::uint8_t> stored_frame(int slot);

// The stored 1024x768 picture of frame `slot` (0..17): the same view as
// stored_frame(slot), rendered at twice the pixel density. Kept apart from
// stored_frame so that a program which never calls it carries none of it.
std::span<const std::uint8_t> stored_frame_2x(int slot);

}  // namespace anim
