#include "anim/stored_frames.h"

#include "anim/frame_table.h"
#include "anim/state.h"

// Laid down by the build from assets/frames (shortstroke_frames_data.cpp).
extern const std::uint8_t shortstroke_frames[];
extern const std::uint32_t shortstroke_frames_offsets[anim::kFrameCount + 1];

namespace anim {

std::span<const std::uint8_t> stored_frame(int slot) {
    return frame_in_table(shortstroke_frames, shortstroke_frames_offsets, slot);
}

}  // namespace anim
