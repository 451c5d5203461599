// What the build embeds: each accessor hands out its set's committed files,
// byte for byte, slot for slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "anim/stored_frames.h"
#include "frame_picture.hpp"

namespace {

struct EmbeddedSet {
    const char* name;
    std::span<const std::uint8_t> (*stored)(int slot);
    std::filesystem::path dir;
};
const std::array<EmbeddedSet, 2> kSets = {{
    {"stored_frame", anim::stored_frame, SHORTSTROKE_FRAMES_DIR},
    {"stored_frame_2x", anim::stored_frame_2x, SHORTSTROKE_FRAMES_2X_DIR},
}};

TEST(Embedded, EachAccessorHandsOutItsSetsFiles) {
    for (const EmbeddedSet& set : kSets) {
        for (int s = 0; s < frames::kSlots; ++s) {
            const auto file = frames::readFile(frames::framePath(set.dir, s));
            const auto embedded = set.stored(s);
            ASSERT_FALSE(file.empty()) << set.dir << " slot " << s;
            EXPECT_TRUE(std::ranges::equal(embedded, file)) << set.name << "(" << s << ")";
        }
    }
}

}  // namespace
