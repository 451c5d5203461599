/*
 * Keeps a 64-bit hash of each tile of each frame slot and compares two slots' hashes tile by tile
 * to list changed rectangles. Both slots must be added before changed() can narrow anything; until
 * then it reports the whole frame. Width and height come from the last add() and are shared by all
 * slots.
 */
#include "app/pixels/pixels.h"

#include <algorithm>
#include <cstring>

namespace app {
namespace {

// A 64-bit hash of a tile's rows: tiles that hash alike are taken to be the
// same (a chance of one in 2^64 a pair).
std::uint64_t hash_tile(const std::uint8_t* origin, int row_bytes, int rows, int pitch) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = origin + static_cast<std::ptrdiff_t>(y) * pitch;
        int i = 0;
        for (; i + 8 <= row_bytes; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, row + i, 8);
            // Whole 8-byte words are mixed with a multiply and a shift; leftover bytes of a row go
            // in one at a time below.
            h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        for (; i < row_bytes; ++i) h = (h ^ row[i]) * 0x100000001B3ull;
    }
    return h;
}

}  // namespace

void FrameDamage::add(int slot, const std::uint8_t* pixels, int width, int height, int pitch) {
    width_ = width;
    height_ = height;
    auto& tiles = tiles_.at(static_cast<std::size_t>(slot));
    tiles.clear();
    // Hashes go row by row: a 40-pixel-wide frame with 16-pixel tiles has 3 per row, the last only
    // 8 pixels wide.
    for (int y = 0; y < height; y += tile_)
        for (int x = 0; x < width; x += tile_)
            tiles.push_back(hash_tile(pixels + static_cast<std::ptrdiff_t>(y) * pitch + x * 4,
                                      std::min(tile_, width - x) * 4, std::min(tile_, height - y), pitch));
}

std::vector<PixelRect> FrameDamage::changed(int from, int to) const {
    // A negative slot gets the whole frame instead of an index.
    if (from < 0 || to < 0 || !has(from) || !has(to)) return {{0, 0, width_, height_}};
    const auto& a = tiles_[static_cast<std::size_t>(from)];
    const auto& b = tiles_[static_cast<std::size_t>(to)];
    const int across = (width_ + tile_ - 1) / tile_;
    std::vector<PixelRect> rects;
    for (int row = 0; row * tile_ < height_; ++row) {
        const int y = row * tile_, h = std::min(tile_, height_ - y);
        // Neighbouring changed tiles in a row merge into one rectangle; rows are never merged, so
        // columns 2 and 3 changed in two rows give two rectangles.
        for (int col = 0; col < across;) {
            const auto differs = [&](int c) { return a[row * across + c] != b[row * across + c]; };
            if (!differs(col)) {
                ++col;
                continue;
            }
            const int first = col;
            while (col < across && differs(col)) ++col;
            const int x = first * tile_;
            // The width is clipped at the frame's right edge, where the last tile may be narrower.
            rects.push_back({x, y, std::min(col * tile_, width_) - x, h});
        }
    }
    return rects;
}

}  // namespace app
