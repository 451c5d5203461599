#include "anim/stored_frames.h"

#include "anim/state.h"

// Laid down by the build from assets/frames (stored_frames_data.cpp): the
// pictures back to back, and where each begins, with the end as a last entry.
extern const std::uint8_t shortstroke_frames[];
extern const std::uint32_t shortstroke_frame_offsets[anim::kFrameCount + 1];

namespace anim {

std::span<const std::uint8_t> stored_frame(int slot) {
    const auto begin = shortstroke_frame_offsets[slot];
    const auto end = shortstroke_frame_offsets[slot + 1];
    return {shortstroke_frames + begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace anim
