#pragma once
// How cmake/embed_frames.cmake lays down a set of stored frames: the pictures
// back to back, and where each begins, with the end as a last entry.

#include <cstdint>
#include <span>

namespace anim {

inline std::span<const std::uint8_t> frame_in_table(const std::uint8_t* bytes, const std::uint32_t* offsets, int slot) {
    const auto begin = offsets[slot];
    const auto end = offsets[slot + 1];
    return {bytes + begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace anim
