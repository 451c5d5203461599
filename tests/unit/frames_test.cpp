// Decoding the built-in frames, and refusing damaged ones through the same path.

#include <gtest/gtest.h>

#include <vector>

#include "anim/frames.h"
#include "anim/stored_frames.h"

namespace {

// Copies the stored bytes of frame 0 into a vector, so each case below can damage its own copy.
std::vector<std::uint8_t> frame_zero() {
    const auto bytes = anim::stored_frame(0);
    return {bytes.begin(), bytes.end()};
}

// Offset of the first byte after the start-of-scan header.
std::size_t scan_start(const std::vector<std::uint8_t>& jpeg) {
    // Walks the JPEG segments from just past the two-byte start marker: each is a two-byte marker
    // followed by a big-endian length that counts itself but not the marker, so a segment at 2
    // with length 16 puts the next one at 20. At the start-of-scan marker it returns the offset
    // after that segment's header; if none is found it returns 0.
    for (std::size_t i = 2; i + 3 < jpeg.size();) {
        const int marker = jpeg[i + 1];
        const std::size_t length = jpeg[i + 2] << 8 | jpeg[i + 3];
        if (marker == 0xDA) return i + 2 + length;
        i += 2 + length;
    }
    return 0;
}

// Each built-in frame must decode to 512 x 384 pixels of four bytes, and no two frames may be
// byte-for-byte equal.
TEST(Frames, EveryBuiltInFrameDecodesToADistinctPicture) {
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int s = 0; s < anim::kFrameCount; ++s) {
        const anim::Frame f = anim::decode_frame(anim::stored_frame(s), anim::PixelOrder::RGBX);
        ASSERT_EQ(f.pixels.size(), 512u * 384u * 4u) << "frame " << s;
        pictures.push_back(f.pixels);
    }
    for (std::size_t a = 0; a < pictures.size(); ++a)
        for (std::size_t b = a + 1; b < pictures.size(); ++b) EXPECT_NE(pictures[a], pictures[b]) << a << " " << b;
}

// The RGBX decode of frame 3 is the reference; every other order must hold the same red, green and
// blue values at its own byte positions. Only every 997th pixel is compared, and the X byte is
// never checked.
TEST(Frames, PixelOrdersPlaceTheSameColours) {
    const auto bytes = anim::stored_frame(3);
    const auto rgbx = anim::decode_frame(bytes, anim::PixelOrder::RGBX).pixels;
    const struct {
        anim::PixelOrder order;
        int r, g, b;  // byte positions of the colours
    } orders[] = {
        {anim::PixelOrder::BGRX, 2, 1, 0}, {anim::PixelOrder::XRGB, 1, 2, 3}, {anim::PixelOrder::XBGR, 3, 2, 1}};
    for (const auto& o : orders) {
        const auto px = anim::decode_frame(bytes, o.order).pixels;
        for (std::size_t i = 0; i < px.size(); i += 4 * 997) {
            ASSERT_EQ(px[i + o.r], rgbx[i + 0]);
            ASSERT_EQ(px[i + o.g], rgbx[i + 1]);
            ASSERT_EQ(px[i + o.b], rgbx[i + 2]);
        }
    }
}

TEST(Frames, DamagedFramesAreRefused) {
    const auto good = frame_zero();
    const std::size_t scan = scan_start(good);
    // Also fails when scan_start found no scan and returned 0; the damage below writes 3000 bytes
    // into the scan.
    ASSERT_GT(scan, 600u);

    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto header_only = good;
    header_only.resize(scan);
    auto early_end = good;  // an end-of-image marker in the middle of the scan
    early_end[scan + 3000] = 0xFF;
    early_end[scan + 3001] = 0xD9;
    auto wrong_size = good;  // the frame header says 384 x 384
    // In the first baseline frame header the two bytes after the marker are its length, then one
    // precision byte, two height bytes and two width bytes, so offsets 7 and 8 hold the width.
    for (std::size_t i = 2; i + 8 < wrong_size.size(); ++i)
        if (wrong_size[i] == 0xFF && wrong_size[i + 1] == 0xC0) {
            wrong_size[i + 7] = 384 >> 8;
            wrong_size[i + 8] = 384 & 0xFF;
            break;
        }
    const std::vector<std::uint8_t> not_jpeg(4000, 0x5A);

    const struct {
        const char* what;
        const std::vector<std::uint8_t>& bytes;
    } cases[] = {
        {"truncated", truncated},   {"headers only", header_only}, {"end marker mid-scan", early_end},
        {"wrong size", wrong_size}, {"not a JPEG", not_jpeg},      {"empty", {}},
    };
    // Every damaged input must surface as a FrameError from decode_frame rather than as a picture.
    for (const auto& c : cases)
        EXPECT_THROW(anim::decode_frame(c.bytes, anim::PixelOrder::BGRX), anim::FrameError) << c.what;
}

}  // namespace
