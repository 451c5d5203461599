// Frames' BGRX pixels into the pixel formats X screens have.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/pixels/pixels.h"

namespace {

using app::PixelFormat;

TEST(ConvertPixels, IntoEachScreensFormat) {
    // One pixel: blue 0x10, green 0x80, red 0xff (B, G, R, X in memory).
    const std::uint8_t bgrx[] = {0x10, 0x80, 0xff, 0x00};
    const struct {
        const char* name;
        PixelFormat format;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"24 bits in 32, as stored", {32, 0xff0000, 0xff00, 0xff, false}, {0x10, 0x80, 0xff, 0x00}},
        {"24 bits in 32, red low", {32, 0xff, 0xff00, 0xff0000, false}, {0xff, 0x80, 0x10, 0x00}},
        {"24 bits in 32, big-endian", {32, 0xff0000, 0xff00, 0xff, true}, {0x00, 0xff, 0x80, 0x10}},
        // 5-6-5: red 31, green 0x80 * 63 / 255 rounded = 32, blue 0x10 * 31 / 255 rounded = 2.
        {"16 bits, 5-6-5", {16, 0xf800, 0x07e0, 0x001f, false}, {0x02, 0xfc}},
        {"15 bits, 5-5-5", {16, 0x7c00, 0x03e0, 0x001f, false}, {0x02, 0x7e}},
        // 10 bits a channel: red 1023, green 0x80 * 1023 / 255 rounded = 514, blue 64.
        {"30 bits", {32, 0x3ff00000, 0xffc00, 0x3ff, false}, {0x40, 0x08, 0xf8, 0x3f}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out(c.bytes.size());
        app::convert_pixels(bgrx, 1, 1, 4, c.format, out.data(), static_cast<int>(out.size()));
        EXPECT_EQ(out, c.bytes) << c.name;
    }
    EXPECT_TRUE((PixelFormat{32, 0xff0000, 0xff00, 0xff, false}).is_bgrx());
    EXPECT_FALSE((PixelFormat{32, 0xff0000, 0xff00, 0xff, true}).is_bgrx());
}

TEST(ConvertPixels, KeepsRowsApartAndWhiteAndBlackExact) {
    // Two rows of two pixels, padded rows on both sides.
    const std::uint8_t bgrx[] = {0,   0,   0,   0, 255, 255, 255, 0, 9, 9, 9, 9,  // row 0 and padding
                                 255, 255, 255, 0, 0,   0,   0,   0, 9, 9, 9, 9};
    std::vector<std::uint8_t> out(2 * 6, 0xAA);
    app::convert_pixels(bgrx, 2, 2, 12, {16, 0xf800, 0x07e0, 0x001f, false}, out.data(), 6);
    const std::vector<std::uint8_t> want = {0x00, 0x00, 0xff, 0xff, 0xAA, 0xAA, 0xff, 0xff, 0x00, 0x00, 0xAA, 0xAA};
    EXPECT_EQ(out, want);
}

}  // namespace
