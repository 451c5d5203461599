// Re-renders the scene and compares with the committed frames, so the stored
// pictures can never drift from their source.
#include <gtest/gtest.h>

#include <cstdlib>

#include "frame_picture.hpp"

namespace {

const std::filesystem::path kDir = SHORTSTROKE_FRAMES_DIR;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST(Rerender, MatchesTheCommittedFrames) {
  if (std::system("command -v povray >/dev/null 2>&1") != 0) GTEST_SKIP() << "povray is not installed";
  const std::filesystem::path out = SHORTSTROKE_RERENDER_DIR;
  std::filesystem::remove_all(out);
  const std::string cmd = quoted(SHORTSTROKE_RENDER_SCRIPT) + " --encoder " + quoted(SHORTSTROKE_ENCODER) +
                          " --out " + quoted(out.string()) + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  // Identical on the machine that made them; another POV-Ray build may
  // round differently, but a part moved or recoloured by even a pixel
  // shows up on far more than 0.1% of the pixels.
  constexpr double kMaxMeanDiff = 0.5;      // levels, over all samples
  constexpr int kLargeDiff = 8;             // levels in any channel
  constexpr double kMaxLargeShare = 0.001;  // of the pixels
  for (int s = 0; s < frames::kSlots; ++s) {
    std::string error;
    const auto a = frames::decodeJpeg(frames::readFile(frames::framePath(kDir, s)), error);
    const auto b = frames::decodeJpeg(frames::readFile(frames::framePath(out, s)), error);
    ASSERT_TRUE(a && b) << "slot " << s << ": " << error;
    ASSERT_EQ(a->rgb.size(), b->rgb.size());
    double sum = 0;
    int large = 0;
    for (size_t i = 0; i < a->rgb.size(); i += 3) {
      int worst = 0;
      for (size_t c = 0; c < 3; ++c) {
        const int d = std::abs(a->rgb[i + c] - b->rgb[i + c]);
        sum += d;
        worst = std::max(worst, d);
      }
      if (worst > kLargeDiff) ++large;
    }
    const double pixels = static_cast<double>(a->rgb.size() / 3);
    EXPECT_LE(sum / a->rgb.size(), kMaxMeanDiff) << "slot " << s;
    EXPECT_LE(large / pixels, kMaxLargeShare) << "slot " << s;
  }
}

}  // namespace
