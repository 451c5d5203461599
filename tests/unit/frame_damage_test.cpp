// Where one frame differs from another: the rectangles a window copies.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/pixels/pixels.h"

namespace {

// A picture of w x h pixels, all `base`, with the pixels listed set to other values.
struct Picture {
    int w, h;
    std::vector<std::uint8_t> px;
    Picture(int width, int height, std::uint8_t base)
        : w{width}, h{height}, px(std::size_t(width) * height * 4, base) {}
    Picture& set(int x, int y, std::uint8_t v) {
        px[(std::size_t(y) * w + x) * 4 + 1] = v;
        return *this;
    }
};

TEST(FrameDamage, OnlyTheTilesThatDifferInRowsOfRuns) {
    // 10 x 7 pixels in tiles of 4: three tiles across (the last 2 wide), two rows (the last 3 high).
    const Picture a{10, 7, 50};
    const struct {
        const char* what;
        Picture b;
        std::vector<app::PixelRect> want;
    } cases[] = {
        {"the same picture", Picture{10, 7, 50}, {}},
        {"one pixel", Picture{10, 7, 50}.set(5, 1, 9), {{4, 0, 4, 4}}},
        {"the narrow edge tile", Picture{10, 7, 50}.set(9, 6, 9), {{8, 4, 2, 3}}},
        {"a run across a row", Picture{10, 7, 50}.set(0, 0, 9).set(5, 3, 9), {{0, 0, 8, 4}}},
        {"two runs in a row, then a row below",
         Picture{10, 7, 50}.set(0, 0, 9).set(9, 0, 9).set(4, 4, 9),
         {{0, 0, 4, 4}, {8, 0, 2, 4}, {4, 4, 4, 3}}},
        {"everything", Picture{10, 7, 51}, {{0, 0, 10, 4}, {0, 4, 10, 3}}},
    };
    for (const auto& c : cases) {
        app::FrameDamage damage{4};
        damage.add(0, a.px.data(), a.w, a.h, a.w * 4);
        damage.add(1, c.b.px.data(), c.b.w, c.b.h, c.b.w * 4);
        EXPECT_EQ(damage.changed(0, 1), c.want) << c.what;
        EXPECT_EQ(damage.changed(1, 0), c.want) << c.what << ", the other way";
    }
}

TEST(FrameDamage, AFrameNotSummedUpIsDrawnWhole) {
    const Picture a{8, 8, 1};
    app::FrameDamage damage{4};
    damage.add(3, a.px.data(), 8, 8, 32);
    const std::vector<app::PixelRect> whole{{0, 0, 8, 8}};
    EXPECT_EQ(damage.changed(-1, 3), whole) << "nothing on screen yet";
    EXPECT_EQ(damage.changed(3, 4), whole);
    EXPECT_TRUE(damage.changed(3, 3).empty());
}

TEST(FrameDamage, RowsAreReadWithTheirPitch) {
    // Padding after each row differs between the two: not part of the picture.
    Picture a{4, 4, 7}, b{4, 4, 7};
    std::vector<std::uint8_t> pa(4 * 24, 0), pb(4 * 24, 0xFF);
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 16; ++i) {
            pa[y * 24 + i] = a.px[y * 16 + i];
            pb[y * 24 + i] = b.px[y * 16 + i];
        }
    app::FrameDamage damage{4};
    damage.add(0, pa.data(), 4, 4, 24);
    damage.add(1, pb.data(), 4, 4, 24);
    EXPECT_TRUE(damage.changed(0, 1).empty());
}

}  // namespace
