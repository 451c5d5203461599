/*
 * Loads the stored frame files, decodes them to packed 8-bit RGB and measures them. readFile and
 * framePath fetch a slot's bytes, and decodeJpeg turns them into a Picture whose rows Picture::at
 * indexes. The other functions only read a Picture: halfSize and meanDifference compare the two
 * densities, isPart and mechanismBox find what is off the background, and pistonEdge and blob
 * locate single parts by colour. No function keeps state between calls.
 */
#include "frame_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <turbojpeg.h>

namespace frames {

// A missing or unreadable file leaves the stream failed, so the two iterators meet at once and the
// result is empty.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Slots below 10 get a leading zero: slot 7 gives frame07.jpg and slot 12 gives frame12.jpg.
std::filesystem::path framePath(const std::filesystem::path& dir, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%02d.jpg", slot);
    return dir / name;
}

std::optional<Picture> decodeJpeg(const std::vector<std::uint8_t>& bytes, std::string& error) {
    tjhandle tj = tjInitDecompress();
    if (!tj) {
        error = "tjInitDecompress failed";
        return std::nullopt;
    }
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    auto* src = const_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    std::optional<Picture> result;
    // The header is read first so the output buffer can be sized at width times height times three
    // bytes before decoding.
    if (tjDecompressHeader3(tj, src, size, &w, &h, &subsamp, &colorspace) != 0) {
        error = tjGetErrorStr2(tj);
    } else {
        Picture pic{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 3)};
        // A pitch of 0 makes TurboJPEG use width times three bytes per row, matching the tightly
        // packed rows Picture::at expects.
        if (tjDecompress2(tj, src, size, pic.rgb.data(), w, 0, h, TJPF_RGB, 0) != 0) {
            error = tjGetErrorStr2(tj);
        } else {
            result = std::move(pic);
        }
    }
    // The handle is freed on every path after a successful init, and result stays empty unless the
    // full decode succeeded.
    tjDestroy(tj);
    return result;
}

Picture halfSize(const Picture& pic) {
    // Integer halving drops an odd last row or column.
    Picture half{pic.width / 2, pic.height / 2, {}};
    half.rgb.resize(static_cast<size_t>(half.width) * half.height * 3);
    const auto stride = static_cast<size_t>(pic.width) * 3;
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            for (size_t c = 0; c < 3; ++c) {
                const size_t i = 2 * static_cast<size_t>(y) * stride + 2 * static_cast<size_t>(x) * 3 + c;
                const int sum = pic.rgb[i] + pic.rgb[i + 3] + pic.rgb[i + stride] + pic.rgb[i + stride + 3];
                // Adding 2 rounds the mean to nearest, halves up: samples 10, 11, 11, 11 sum to 43
                // and give 45 / 4 = 11.
                half.rgb[(static_cast<size_t>(y) * half.width + x) * 3 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return half;
}

// Walks a's samples, so b must hold at least as many; the result lies between 0 and 255 levels.
double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
    return sum / static_cast<double>(a.rgb.size());
}

bool isPart(Rgb c) {
    // The channel distances from the background must sum to more than 30: (20, 45, 90) gives 20 +
    // 7 + 7 = 34 and counts, (10, 40, 90) gives 19 and does not.
    return std::abs(c.r - kBackground.r) + std::abs(c.g - kBackground.g) + std::abs(c.b - kBackground.b) > 30;
}

Box mechanismBox(const Picture& pic) {
    // Starts inverted, so a picture with no part pixels comes back with left = width, top = height
    // and right = bottom = -1.
    Box box{pic.width, pic.height, -1, -1};
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            if (!isPart(pic.at(x, y))) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

bool isPin(Rgb c) {
    // Teal, lit or in the shaft's shadow; the grey tubes over the blue
    // background have red too close to green to pass.
    return c.g >= 95 && c.b >= 85 && c.r >= 40 && c.g - c.r >= 25 && std::abs(c.g - c.b) < 35;
}

bool isCopper(Rgb c) { return c.r >= 60 && c.r > c.g * 3 / 2 && c.g >= c.b; }

namespace {
// How yellow a colour is: olive and the yokes score high, the grey tube and
// the blue background low or negative.
double yellowness(const Picture& pic, double x, double y) {
    // Bilinear sampling needs the pixel plus its right and lower neighbours, so a position whose
    // 2x2 leaves the picture scores -255, below any threshold.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    if (x0 < 0 || y0 < 0 || x0 + 1 >= pic.width || y0 + 1 >= pic.height) return -255;
    const double fx = x - x0, fy = y - y0;
    auto score = [&](int px, int py) {
        const Rgb c = pic.at(px, py);
        // The background (0, 38, 83) scores 19 - 83 - 38 = -102.
        return (c.r + c.g) / 2.0 - c.b - std::abs(c.r - c.g);
    };
    return (1 - fy) * ((1 - fx) * score(x0, y0) + fx * score(x0 + 1, y0)) +
           fy * ((1 - fx) * score(x0, y0 + 1) + fx * score(x0 + 1, y0 + 1));
}
}  // namespace

std::optional<double> pistonEdge(const Picture& pic, Point origin, Point dir) {
    constexpr double kThreshold = 20;
    constexpr double kStep = 0.25;
    // Perpendicular to the axis; the 13 sample lines sit at offsets -24 to 24 pixels in steps of
    // 4.
    const Point across{-dir.y, dir.x};
    std::vector<double> edges;
    for (int k = -24; k <= 24; k += 4) {
        const Point o{origin.x + k * across.x, origin.y + k * across.y};
        double prev = yellowness(pic, o.x + 400 * dir.x, o.y + 400 * dir.y);
        for (double t = 400 - kStep; t > 40; t -= kStep) {
            const double v = yellowness(pic, o.x + t * dir.x, o.y + t * dir.y);
            // With prev 10 at t + 0.25 and v 30 at t, the crossing lands at t + 0.25 * 10 / 20 = t
            // + 0.125.
            if (v >= kThreshold) {
                // linear interpolation of the crossing between t + kStep and t
                edges.push_back(t + kStep * (v - kThreshold) / (v - prev));
                break;
            }
            prev = v;
        }
    }
    if (edges.empty()) return std::nullopt;
    std::sort(edges.begin(), edges.end());
    // With an even count this takes the upper of the two middle values.
    return edges[edges.size() / 2];
}

Blob blob(const Picture& pic, bool (*inClass)(Rgb)) {
    std::vector<int> label(static_cast<size_t>(pic.width) * pic.height, 0);
    std::vector<int> stack;
    Blob best;
    int next = 0;
    for (int start = 0; start < pic.width * pic.height; ++start) {
        if (label[start] || !inClass(pic.at(start % pic.width, start / pic.width))) continue;
        ++next;
        double sx = 0, sy = 0;
        int n = 0;
        label[start] = next;
        stack.push_back(start);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % pic.width, y = i / pic.width;
            sx += x;
            sy += y;
            ++n;
            // Four-connected: diagonal neighbours do not join a patch.
            const int around[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : around) {
                if (nx < 0 || ny < 0 || nx >= pic.width || ny >= pic.height) continue;
                const int j = ny * pic.width + nx;
                if (label[j] || !inClass(pic.at(nx, ny))) continue;
                label[j] = next;
                stack.push_back(j);
            }
        }
        // Only a strictly larger patch replaces the best, so among equal sizes the first in row
        // order stays; with no pixel in the class the default Blob with 0 pixels is returned.
        if (n > best.pixels) best = {{sx / n, sy / n}, n};
    }
    return best;
}

}  // namespace frames
