#pragma once
// The eighteen JPEG pictures built into the executable, byte for byte.

#include <cstdint>
#include <span>

namespace anim {

// The stored picture of frame `slot` (0..17).
std::span<const std::uint8_t> stored_frame(int slot);

}  // namespace anim
