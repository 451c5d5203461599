// The committed frames, decoded: what a viewer sees must be the mechanism at
// the right place, with each piston at its travel for the slot.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "frame_picture.hpp"

namespace {

using frames::Picture;
using frames::Point;
const std::filesystem::path kDir = SHORTSTROKE_FRAMES_DIR;
const std::filesystem::path kDir2x = SHORTSTROKE_FRAMES_2X_DIR;

const std::vector<Picture>& pictures() {
    static const std::vector<Picture> all = [] {
        std::vector<Picture> v;
        for (int s = 0; s < frames::kSlots; ++s) {
            std::string error;
            auto pic = frames::decodeJpeg(frames::readFile(frames::framePath(kDir, s)), error);
            if (!pic) throw std::runtime_error("slot " + std::to_string(s) + ": " + error);
            v.push_back(std::move(*pic));
        }
        return v;
    }();
    return all;
}

// Piston travel in screen pixels, inward from the outermost position.
struct Travel {
    double pinAngle, left, right;
};
constexpr std::array<Travel, frames::kSlots> kTravel = {{
    {315, 69.4, 25.7},
    {335, 66.2, 14.6},
    {355, 57.6, 6.9},
    {15, 45.3, 2.1},
    {35, 31.8, 0.0},
    {55, 20.0, 0.0},
    {75, 10.4, 2.2},
    {95, 4.5, 6.9},
    {115, 1.0, 14.6},
    {135, 0.0, 25.6},
    {155, 1.0, 38.6},
    {175, 4.5, 52.1},
    {195, 10.4, 62.8},
    {215, 20.0, 68.9},
    {235, 31.8, 68.9},
    {255, 45.2, 62.8},
    {275, 57.6, 51.9},
    {295, 66.2, 38.6},
}};

// On-screen cylinder axes of the scene: where each axis crosses the crank
// axis, and its outward unit direction (image rows grow downward).
constexpr Point kLeftOrigin{276.19, 246.64}, kLeftDir{-0.8595, -0.5111};
constexpr Point kRightOrigin{274.42, 233.21}, kRightDir{0.6979, -0.7162};

TEST(FrameContent, EveryFrameIs512x384) {
    for (const auto& pic : pictures()) {
        EXPECT_EQ(pic.width, frames::kWidth);
        EXPECT_EQ(pic.height, frames::kHeight);
    }
}

TEST(FrameContent, BackgroundIsExactAwayFromTheMechanism) {
    // JPEG ringing reaches at most into the 16x16 blocks next to a part, so
    // every pixel of the outer 4-pixel ring whose block and neighbouring
    // blocks hold no part must decode to the background exactly.
    constexpr int kBlocksX = frames::kWidth / 16, kBlocksY = frames::kHeight / 16;
    for (int s = 0; s < frames::kSlots; ++s) {
        const Picture& pic = pictures()[s];
        std::array<std::array<bool, kBlocksX>, kBlocksY> part{};
        for (int y = 0; y < pic.height; ++y)
            for (int x = 0; x < pic.width; ++x)
                if (frames::isPart(pic.at(x, y))) part[y / 16][x / 16] = true;
        auto nearPart = [&](int bx, int by) {
            for (int j = std::max(by - 1, 0); j <= std::min(by + 1, kBlocksY - 1); ++j)
                for (int i = std::max(bx - 1, 0); i <= std::min(bx + 1, kBlocksX - 1); ++i)
                    if (part[j][i]) return true;
            return false;
        };
        int checked = 0, wrong = 0;
        for (int y = 0; y < pic.height; ++y) {
            for (int x = 0; x < pic.width; ++x) {
                const bool ring = x < 4 || y < 4 || x >= pic.width - 4 || y >= pic.height - 4;
                if (!ring || nearPart(x / 16, y / 16)) continue;
                ++checked;
                const frames::Rgb c = pic.at(x, y);
                if (c.r != frames::kBackground.r || c.g != frames::kBackground.g || c.b != frames::kBackground.b)
                    ++wrong;
            }
        }
        EXPECT_GT(checked, 4000) << "slot " << s;
        EXPECT_EQ(wrong, 0) << "slot " << s;
        // The corners are far from the mechanism in every frame.
        for (const auto& [x, y] : {std::pair{0, 0}, {511, 0}, {0, 383}, {511, 383}, {8, 8}, {503, 375}}) {
            const frames::Rgb c = pic.at(x, y);
            EXPECT_EQ(std::tuple(c.r, c.g, c.b), std::tuple(0, 38, 83)) << "slot " << s << " at " << x << "," << y;
        }
    }
}

TEST(FrameContent, MechanismFillsTheSameBoxInEveryFrame) {
    // Columns 31..481 and the bottom row are held exactly; the right tube
    // that reaches column 481 tops out at row 25, so the top is 25 rather
    // than 10.
    for (int s = 0; s < frames::kSlots; ++s) {
        const frames::Box box = frames::mechanismBox(pictures()[s]);
        EXPECT_NEAR(box.left, 31, 1) << "slot " << s;
        EXPECT_NEAR(box.right, 481, 1) << "slot " << s;
        EXPECT_NEAR(box.top, 25, 1) << "slot " << s;
        EXPECT_NEAR(box.bottom, 381, 1) << "slot " << s;
    }
}

TEST(FrameContent, PistonsFollowTheTravelTable) {
    std::array<double, frames::kSlots> left{}, right{};
    for (int s = 0; s < frames::kSlots; ++s) {
        const auto l = frames::pistonEdge(pictures()[s], kLeftOrigin, kLeftDir);
        const auto r = frames::pistonEdge(pictures()[s], kRightOrigin, kRightDir);
        ASSERT_TRUE(l && r) << "piston not found in slot " << s;
        left[s] = *l;
        right[s] = *r;
    }
    const double leftOuter = *std::max_element(left.begin(), left.end());
    const double rightOuter = *std::max_element(right.begin(), right.end());
    for (int s = 0; s < frames::kSlots; ++s) {
        EXPECT_NEAR(leftOuter - left[s], kTravel[s].left, 4.0) << "left piston, slot " << s;
        EXPECT_NEAR(rightOuter - right[s], kTravel[s].right, 4.0) << "right piston, slot " << s;
    }
    // Total stroke on screen.
    EXPECT_NEAR(leftOuter - *std::min_element(left.begin(), left.end()), 69.4, 2.0);
    EXPECT_NEAR(rightOuter - *std::min_element(right.begin(), right.end()), 69.4, 2.0);
}

double wrap(double deg) {  // to (-180, 180]
    while (deg <= -180) deg += 360;
    while (deg > 180) deg -= 360;
    return deg;
}

// The view turns the picture 7.5 degrees counter-clockwise and foreshortens
// the plane of rotation vertically by cos 38 degrees. toPlane undoes that
// (rows grow downward in the picture, y grows upward in the plane).
constexpr double kDeg = std::numbers::pi / 180;
Point toPlane(Point p) {
    const double c = std::cos(-7.5 * kDeg), s = std::sin(-7.5 * kDeg);
    return {c * p.x + s * p.y, (s * p.x - c * p.y) / std::cos(38 * kDeg)};
}
Point toPicture(Point q) {
    const double c = std::cos(-7.5 * kDeg), s = std::sin(-7.5 * kDeg);
    const double y = q.y * std::cos(38 * kDeg);
    return {c * q.x + s * y, s * q.x - c * y};
}

// Least-squares circle through points (algebraic fit): centre and radius.
std::pair<Point, double> fitCircle(const std::vector<Point>& pts) {
    // Solve for D, E, F in x^2 + y^2 + D x + E y + F = 0 by normal equations.
    double m[3][4] = {};
    for (const auto& p : pts) {
        const double row[3] = {p.x, p.y, 1}, rhs = -(p.x * p.x + p.y * p.y);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
            m[i][3] += row[i] * rhs;
        }
    }
    for (int i = 0; i < 3; ++i) {  // Gauss-Jordan; the system is well posed for an arc
        for (int k = 0; k < 3; ++k) {
            if (k == i) continue;
            const double f = m[k][i] / m[i][i];
            for (int j = 0; j < 4; ++j) m[k][j] -= f * m[i][j];
        }
    }
    const double d = m[0][3] / m[0][0], e = m[1][3] / m[1][1], f = m[2][3] / m[2][2];
    const Point c{-d / 2, -e / 2};
    return {c, std::sqrt(c.x * c.x + c.y * c.y - f)};
}

TEST(FrameContent, CrankPinCirclesCounterClockwiseTwentyDegreesASlot) {
    // The pin's teal end face is followed where it shows whole; the front
    // shaft end hides part of it while the pin points downward.
    std::array<frames::Blob, frames::kSlots> pins;
    int most = 0;
    for (int s = 0; s < frames::kSlots; ++s) {
        pins[s] = frames::blob(pictures()[s], frames::isPin);
        most = std::max(most, pins[s].pixels);
    }
    ASSERT_GT(most, 1000);
    std::vector<int> whole;
    std::vector<Point> inPlane;
    for (int s = 0; s < frames::kSlots; ++s) {
        if (pins[s].pixels < most * 0.8) continue;
        whole.push_back(s);
        inPlane.push_back(toPlane(pins[s].centre));
    }
    ASSERT_GE(whole.size(), 11u);

    // The pin runs on a circle in the plane of rotation about the crank centre.
    const auto [centre, radius] = fitCircle(inPlane);
    const Point seen = toPicture(centre);
    EXPECT_NEAR(seen.x, 279, 4);
    EXPECT_NEAR(seen.y, 268, 4);
    EXPECT_NEAR(radius, 39, 3);

    std::vector<double> angles;
    for (size_t i = 0; i < whole.size(); ++i) {
        const Point d{inPlane[i].x - centre.x, inPlane[i].y - centre.y};
        EXPECT_NEAR(std::hypot(d.x, d.y), radius, 2) << "slot " << whole[i];
        angles.push_back(std::atan2(d.y, d.x) / kDeg);
        // Shading on the face nudges its centroid by a pixel or so (a few
        // degrees); the piston travel pins the phase down far more tightly.
        EXPECT_NEAR(wrap(angles.back() - kTravel[whole[i]].pinAngle), 0.0, 7.0) << "slot " << whole[i];
    }
    for (size_t i = 0; i + 1 < whole.size(); ++i) {
        const int a = whole[i], b = whole[i + 1];
        EXPECT_NEAR(wrap(angles[i + 1] - angles[i]), 20.0 * (b - a), 4.0) << "slots " << a << " to " << b;
    }
}

TEST(FrameContent2x, EachFrameIsItsSlotOfThe1xSetAtTwiceTheDensity) {
    // Halved, a 2x frame differs from its 1x frame only by anti-aliasing and
    // JPEG noise: 1.13 to 1.21 levels on average. The nearest wrong slot is at
    // least 4.7 away, the right slot with the camera off by one 1x pixel at
    // least 2.4, and even off by half a 1x pixel at least 1.66.
    constexpr double kMaxMeanDiff = 1.5;
    for (int s = 0; s < frames::kSlots; ++s) {
        std::string error;
        const auto pic = frames::decodeJpeg(frames::readFile(frames::framePath(kDir2x, s)), error);
        ASSERT_TRUE(pic) << "slot " << s << ": " << error;
        ASSERT_EQ(std::pair(pic->width, pic->height), std::pair(2 * frames::kWidth, 2 * frames::kHeight))
            << "slot " << s;
        EXPECT_LE(frames::meanDifference(frames::halfSize(*pic), pictures()[s]), kMaxMeanDiff) << "slot " << s;
    }
}

}  // namespace
