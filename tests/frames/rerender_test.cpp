// Re-renders the scene and compares with the committed frames, so the stored
// pictures can never drift from their source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "frame_picture.hpp"

namespace {

std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// The whole 1x set, and two slots of the 2x set (at 1024x768 a slot costs
// four times as long) far apart in the motion.
struct Case {
    std::string scale;
    std::filesystem::path dir;
    std::vector<int> slots;
};
const std::vector<Case>& cases() {
    static const std::vector<Case> all = [] {
        std::vector<int> every(frames::kSlots);
        std::iota(every.begin(), every.end(), 0);
        return std::vector<Case>{{"1", SHORTSTROKE_FRAMES_DIR, every}, {"2", SHORTSTROKE_FRAMES_2X_DIR, {0, 9}}};
    }();
    return all;
}

TEST(Rerender, MatchesTheCommittedFrames) {
    if (std::system("command -v povray >/dev/null 2>&1") != 0) GTEST_SKIP() << "povray is not installed";
    // Identical on the machine that made them; another POV-Ray build may
    // round differently, but a part moved or recoloured by even a pixel
    // shows up on far more than 0.1% of the pixels.
    constexpr double kMaxMeanDiff = 0.5;      // levels, over all samples
    constexpr int kLargeDiff = 8;             // levels in any channel
    constexpr double kMaxLargeShare = 0.001;  // of the pixels
    for (const Case& set : cases()) {
        SCOPED_TRACE("scale " + set.scale);
        const std::filesystem::path out = std::filesystem::path(SHORTSTROKE_RERENDER_DIR) / set.scale;
        std::filesystem::remove_all(out);
        std::string slots;
        for (int s : set.slots) slots += std::to_string(s) + " ";
        const std::string cmd = shellQuoted(SHORTSTROKE_RENDER_SCRIPT) + " --scale " + set.scale + " --slots " +
                                shellQuoted(slots) + " --encoder " + shellQuoted(SHORTSTROKE_ENCODER) + " --out " +
                                shellQuoted(out.string()) + " >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

        for (int s : set.slots) {
            std::string error;
            const auto a = frames::decodeJpeg(frames::readFile(frames::framePath(set.dir, s)), error);
            const auto b = frames::decodeJpeg(frames::readFile(frames::framePath(out, s)), error);
            ASSERT_TRUE(a && b) << "slot " << s << ": " << error;
            ASSERT_EQ(a->rgb.size(), b->rgb.size());
            int large = 0;
            for (size_t i = 0; i < a->rgb.size(); i += 3) {
                int worst = 0;
                for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a->rgb[i + c] - b->rgb[i + c]));
                if (worst > kLargeDiff) ++large;
            }
            const double pixels = static_cast<double>(a->rgb.size() / 3);
            EXPECT_LE(frames::meanDifference(*a, *b), kMaxMeanDiff) << "slot " << s;
            EXPECT_LE(large / pixels, kMaxLargeShare) << "slot " << s;
        }
    }
}

}  // namespace
