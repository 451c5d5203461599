#include "anim/stored_frames.h"

#include "anim/frame_table.h"
#include "anim/state.h"

// Laid down by the build from assets/frames-2x (shortstroke_frames_2x_data.cpp).
extern const std::uint8_t shortstroke_frames_2x[];
extern const std::uint32_t shortstroke_frames_2x_offsets[anim::kFrameCount + 1];

namespace anim {

std::span<const std::uint8_t> stored_frame_2x(int slot) {
    return frame_in_table(shortstroke_frames_2x, shortstroke_frames_2x_offsets, slot);
}

}  // namespace anim
