// The area filter that makes the frames for a fractional output scale: each
// pixel the coverage-weighted mean of the source pixels under it, exact where
// it can be, edges where they were, and no byte touched outside the pictures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "app/pixels/pixels.h"

namespace {

constexpr int kChannels = 4;

// A picture as resample takes it: rows `pitch` bytes apart, each followed by
// `padding` bytes that are no pixels. The buffer ends right after the last
// pixel, so a read past it is a heap overflow the sanitizer build reports.
struct Picture {
    int width, height, pitch;
    std::vector<std::uint8_t> bytes;

    Picture(int w, int h, int padding = 0, std::uint8_t padding_value = 0)
        : width{w}, height{h}, pitch{w * kChannels + padding} {
        bytes.assign(static_cast<std::size_t>((h - 1) * pitch + w * kChannels), padding_value);
        for (int y = 0; y < h; ++y) std::fill_n(row(y), w * kChannels, std::uint8_t{0});
    }
    std::uint8_t* row(int y) { return bytes.data() + static_cast<std::ptrdiff_t>(y) * pitch; }
    const std::uint8_t* row(int y) const { return bytes.data() + static_cast<std::ptrdiff_t>(y) * pitch; }
    std::uint8_t& at(int x, int y, int c) { return row(y)[x * kChannels + c]; }
    std::uint8_t at(int x, int y, int c) const { return row(y)[x * kChannels + c]; }
};

Picture random_picture(int w, int h, unsigned seed) {
    Picture p{w, h};
    std::mt19937 random{seed};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * kChannels; ++x) p.row(y)[x] = static_cast<std::uint8_t>(random());
    return p;
}

Picture resampled(const Picture& src, int w, int h, int padding = 0, std::uint8_t padding_value = 0) {
    Picture dst{w, h, padding, padding_value};
    app::resample(src.bytes.data(), src.width, src.height, src.pitch, dst.bytes.data(), w, h, dst.pitch);
    return dst;
}

// How much of source pixel j the footprint of destination pixel i covers
// when `src` pixels make `dst`, in source pixels: worked out in floating
// point, apart from the code under test.
double coverage(int i, int j, int src, int dst) {
    const double footprint = static_cast<double>(src) / dst;
    return std::max(0.0, std::min((i + 1) * footprint, j + 1.0) - std::max(i * footprint, static_cast<double>(j)));
}

double area_mean(const Picture& src, int x, int y, int c, int w, int h) {
    double sum = 0, area = 0;
    for (int sy = 0; sy < src.height; ++sy)
        for (int sx = 0; sx < src.width; ++sx) {
            const double a = coverage(x, sx, src.width, w) * coverage(y, sy, src.height, h);
            sum += a * src.at(sx, sy, c);
            area += a;
        }
    return sum / area;
}

struct Size {
    int w, h;
};

TEST(Resample, AtRatioOneEveryByteIsCopied) {
    const Picture src = random_picture(7, 5, 1);
    const Picture dst = resampled(src, 7, 5);
    EXPECT_EQ(dst.bytes, src.bytes);
}

TEST(Resample, AtHalfSizeEachPixelIsTheRoundedMeanOfTwoByTwo) {
    const Picture src = random_picture(10, 6, 2);
    const Picture dst = resampled(src, 5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < kChannels; ++c) {
                const int sum = src.at(2 * x, 2 * y, c) + src.at(2 * x + 1, 2 * y, c) + src.at(2 * x, 2 * y + 1, c) +
                                src.at(2 * x + 1, 2 * y + 1, c);
                ASSERT_EQ(dst.at(x, y, c), (sum + 2) / 4) << "at " << x << "," << y << " channel " << c;
            }
}

// Reducing and enlarging, by whole and fractional ratios, on either axis or
// both: every value is the nearest whole one to the exact coverage-weighted mean.
TEST(Resample, EachPixelIsTheNearestValueToItsFootprintsMean) {
    const struct {
        Size from, to;
    } cases[] = {
        {{12, 9}, {9, 6}},   // 4:3 down, scale 2 to 1.5
        {{9, 9}, {3, 3}},    // 3:1
        {{10, 10}, {2, 2}},  // 5:1
        {{5, 3}, {1, 1}},    // the whole picture into one pixel
        {{13, 11}, {5, 7}},  // no common factors
        {{3, 4}, {7, 9}},    // enlarged
        {{6, 5}, {4, 8}},    // down across, up down
        {{1, 1}, {3, 2}},    // one pixel enlarged
        {{40, 3}, {30, 3}},  // one axis only
    };
    for (const auto& k : cases) {
        const Picture src = random_picture(k.from.w, k.from.h, static_cast<unsigned>(k.from.w * 100 + k.to.w));
        const Picture dst = resampled(src, k.to.w, k.to.h);
        for (int y = 0; y < k.to.h; ++y)
            for (int x = 0; x < k.to.w; ++x)
                for (int c = 0; c < kChannels; ++c) {
                    const double mean = area_mean(src, x, y, c, k.to.w, k.to.h);
                    ASSERT_LE(std::abs(dst.at(x, y, c) - mean), 0.5 + 1e-9)
                        << k.from.w << "x" << k.from.h << " to " << k.to.w << "x" << k.to.h << ", at " << x << "," << y
                        << " channel " << c << ": " << int{dst.at(x, y, c)} << " for a mean of " << mean;
                }
    }
}

TEST(Resample, AFlatColourStaysFlat) {
    const std::uint8_t colour[kChannels] = {0x12, 0x9a, 0xff, 0x01};
    const struct {
        Size from, to;
    } cases[] = {
        {{1032, 772}, {774, 579}},  // the 2x client area at scale 1.5
        {{512, 384}, {640, 480}},   // the 1x frame at scale 1.25
        {{7, 3}, {5, 2}},
        {{3, 7}, {11, 13}},
    };
    for (const auto& k : cases) {
        Picture src{k.from.w, k.from.h};
        for (int y = 0; y < k.from.h; ++y)
            for (int x = 0; x < k.from.w; ++x)
                for (int c = 0; c < kChannels; ++c) src.at(x, y, c) = colour[c];
        const Picture dst = resampled(src, k.to.w, k.to.h);
        int off = 0;
        for (int y = 0; y < k.to.h; ++y)
            for (int x = 0; x < k.to.w; ++x)
                for (int c = 0; c < kChannels; ++c) off += dst.at(x, y, c) != colour[c];
        EXPECT_EQ(off, 0) << k.from.w << "x" << k.from.h << " to " << k.to.w << "x" << k.to.h;
    }
}

// Black up to source pixel `edge`, white from it, across and then down.
TEST(Resample, ASharpEdgeLandsInPlaceWithAtMostOneBlendedPixel) {
    const struct {
        int from, to, edge;
        std::optional<int> blended;  // the destination pixel the edge crosses, if it falls inside one
        int value;                   // its value: 255 x its white share
    } cases[] = {
        {12, 9, 5, 3, 64},          // 4:3: pixel 3 covers 4..5 1/3, a quarter of it white
        {1032, 774, 517, 387, 64},  // the client area at scale 1.5, the edge in the picture's middle
        {1032, 774, 516, {}, 0},    // on a pixel boundary: no blend
        {3, 4, 1, 1, 170},          // enlarged 3:4: pixel 1 covers 3/4..1 1/2, two thirds of it white
        {8, 4, 3, 1, 128},          // 2:1, an odd edge: half and half (127.5, halves up)
    };
    for (const auto& k : cases)
        for (const bool across : {true, false}) {
            const int height = 3;
            Picture src = across ? Picture{k.from, height} : Picture{height, k.from};
            for (int i = k.edge; i < k.from; ++i)
                for (int j = 0; j < height; ++j)
                    for (int c = 0; c < kChannels; ++c) (across ? src.at(i, j, c) : src.at(j, i, c)) = 255;
            const Picture dst = across ? resampled(src, k.to, height) : resampled(src, height, k.to);
            const double edge = static_cast<double>(k.edge) * k.to / k.from;  // where it lands
            for (int i = 0; i < k.to; ++i) {
                const int want = i == k.blended ? k.value : i < edge ? 0 : 255;
                for (int j = 0; j < height; ++j)
                    for (int c = 0; c < kChannels; ++c)
                        ASSERT_EQ(across ? dst.at(i, j, c) : dst.at(j, i, c), want)
                            << k.from << " to " << k.to << " with the edge at " << k.edge
                            << (across ? " across" : " down") << ": pixel " << i;
            }
        }
}

// The rows' padding of the source is white and never shows; that of the
// destination keeps its marker; the source buffer ends at its last pixel.
// Ratios where a footprint's taps are moved back from the end are among them.
TEST(Resample, ReadsAndWritesOnlyThePictures) {
    const struct {
        Size from, to;
    } cases[] = {
        {{1032, 772}, {774, 579}}, {{7, 7}, {3, 3}}, {{10, 9}, {4, 4}},  {{5, 5}, {1, 1}},
        {{1, 1}, {3, 3}},          {{3, 4}, {7, 9}}, {{9, 12}, {12, 9}},
    };
    constexpr std::uint8_t kMarker = 0xAB;
    for (const auto& k : cases) {
        const Picture src{k.from.w, k.from.h, 12, 0xFF};
        const Picture dst = resampled(src, k.to.w, k.to.h, 8, kMarker);
        int shown = 0, overwritten = 0;
        for (int y = 0; y < k.to.h; ++y) {
            for (int x = 0; x < k.to.w * kChannels; ++x) shown += dst.row(y)[x] != 0;
            if (y + 1 < k.to.h)
                for (int x = k.to.w * kChannels; x < dst.pitch; ++x) overwritten += dst.row(y)[x] != kMarker;
        }
        EXPECT_EQ(shown, 0) << k.from.w << "x" << k.from.h << " to " << k.to.w << "x" << k.to.h
                            << ": values from the source's padding";
        EXPECT_EQ(overwritten, 0) << k.from.w << "x" << k.from.h << " to " << k.to.w << "x" << k.to.h
                                  << ": bytes of the destination's padding";
    }
}

}  // namespace
