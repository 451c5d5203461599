// Builds the README's animated preview: the stored frames, scaled down, as one
// looping animated PNG. Each frame after the first stores only the rectangle
// that changed, which keeps the file small enough for a project page.
//
//   make_preview --width W --fps N --out FILE frame00.jpg ... frame17.jpg
//
// The output depends only on the inputs and the options, so running it again
// on the same frames gives the same bytes: a test compares the committed
// preview with a fresh one.

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Image {
    int width = 0;
    int height = 0;
    Bytes rgb;  // rows packed, 3 bytes a pixel
};

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Image decode_jpeg(const std::string& path) {
    const Bytes data = read_file(path);
    tjhandle tj = tjInitDecompress();
    if (!tj) throw std::runtime_error("cannot start the JPEG decoder");
    Image img;
    int subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj, data.data(), data.size(), &img.width, &img.height, &subsamp, &colorspace) != 0) {
        tjDestroy(tj);
        throw std::runtime_error(path + ": " + tjGetErrorStr());
    }
    img.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
    // Accurate DCT: the same pixels whatever SIMD the machine has.
    const int rc = tjDecompress2(tj, data.data(), data.size(), img.rgb.data(), img.width, 0, img.height, TJPF_RGB,
                                 TJFLAG_ACCURATEDCT);
    tjDestroy(tj);
    if (rc != 0) throw std::runtime_error(path + ": cannot decode");
    return img;
}

// Area-average resampling: every output pixel is the mean of the source area it
// covers, so thin edges fade instead of flickering from frame to frame.
Image shrink(const Image& src, int width) {
    if (width >= src.width) return src;
    const int height = static_cast<int>((static_cast<long>(src.height) * width + src.width / 2) / src.width);
    const double sx = static_cast<double>(src.width) / width;
    const double sy = static_cast<double>(src.height) / height;
    // Per-axis weights: which source pixels feed an output pixel, and how much.
    struct Tap {
        int from;
        std::vector<double> w;
    };
    const auto taps = [](int out, double scale) {
        std::vector<Tap> t(out);
        for (int o = 0; o < out; ++o) {
            const double a = o * scale, b = (o + 1) * scale;
            t[o].from = static_cast<int>(a);
            for (int i = t[o].from; i < b; ++i)
                t[o].w.push_back((std::min<double>(b, i + 1) - std::max<double>(a, i)) / scale);
        }
        return t;
    };
    const auto tx = taps(width, sx), ty = taps(height, sy);
    Image out{width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double acc[3] = {0, 0, 0};
            for (std::size_t j = 0; j < ty[y].w.size(); ++j) {
                const int sy_ = std::min(ty[y].from + static_cast<int>(j), src.height - 1);
                for (std::size_t i = 0; i < tx[x].w.size(); ++i) {
                    const int sx_ = std::min(tx[x].from + static_cast<int>(i), src.width - 1);
                    const double w = ty[y].w[j] * tx[x].w[i];
                    const auto* p = &src.rgb[(static_cast<std::size_t>(sy_) * src.width + sx_) * 3];
                    for (int c = 0; c < 3; ++c) acc[c] += w * p[c];
                }
            }
            auto* q = &out.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(std::clamp(acc[c] + 0.5, 0.0, 255.0));
        }
    }
    return out;
}

// One palette for every frame (median cut over the colours of all of them),
// so the preview can be stored as 8-bit indices: rendered pictures with JPEG
// noise compress badly as full colour. No dithering: the noise it adds would
// cost more than the banding it hides at this size.
struct Indexed {
    std::vector<std::array<std::uint8_t, 3>> palette;
    std::vector<Bytes> frames;  // one index per pixel
};

Indexed quantize(const std::vector<Image>& frames, std::size_t colours) {
    // Histogram on 5 bits a channel: fine enough for a median cut.
    constexpr int kBins = 32 * 32 * 32;
    const auto key = [](const std::uint8_t* p) { return (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3); };
    std::vector<std::uint64_t> count(kBins, 0);
    std::vector<std::array<std::uint64_t, 3>> sum(kBins, {0, 0, 0});
    for (const auto& f : frames)
        for (std::size_t i = 0; i < f.rgb.size(); i += 3) {
            const int k = key(&f.rgb[i]);
            ++count[k];
            for (int c = 0; c < 3; ++c) sum[k][c] += f.rgb[i + c];
        }
    std::vector<std::vector<int>> boxes(1);
    for (int k = 0; k < kBins; ++k)
        if (count[k]) boxes[0].push_back(k);
    const auto channel = [](int k, int c) { return (k >> (10 - 5 * c)) & 31; };
    while (boxes.size() < colours) {
        // Split the box with the most pixels times its widest extent, at its
        // weighted median along that channel.
        std::size_t pick = boxes.size();
        int pick_c = 0;
        std::uint64_t pick_score = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].size() < 2) continue;
            std::uint64_t n = 0;
            int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
            for (int k : boxes[b]) {
                n += count[k];
                for (int c = 0; c < 3; ++c)
                    lo[c] = std::min(lo[c], channel(k, c)), hi[c] = std::max(hi[c], channel(k, c));
            }
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t score = n * static_cast<std::uint64_t>(hi[c] - lo[c]);
                if (score > pick_score) pick_score = score, pick = b, pick_c = c;
            }
        }
        if (pick == boxes.size()) break;  // every box is one colour
        auto& box = boxes[pick];
        std::stable_sort(box.begin(), box.end(), [&](int a, int b) { return channel(a, pick_c) < channel(b, pick_c); });
        std::uint64_t total = 0, half = 0;
        for (int k : box) total += count[k];
        std::size_t cut = 1;
        for (; cut < box.size(); ++cut) {
            half += count[box[cut - 1]];
            if (2 * half >= total) break;
        }
        cut = std::min(cut, box.size() - 1);
        boxes.emplace_back(box.begin() + static_cast<long>(cut), box.end());
        boxes[pick].resize(cut);
    }
    Indexed out;
    for (const auto& box : boxes) {
        std::uint64_t n = 0, s[3] = {0, 0, 0};
        for (int k : box) {
            n += count[k];
            for (int c = 0; c < 3; ++c) s[c] += sum[k][c];
        }
        std::array<std::uint8_t, 3> colour{};
        for (int c = 0; c < 3; ++c) colour[c] = static_cast<std::uint8_t>((s[c] + n / 2) / n);
        out.palette.push_back(colour);
    }
    // Nearest palette entry for each full colour, remembered per colour seen.
    std::vector<int> nearest(1 << 24, -1);
    for (const auto& f : frames) {
        Bytes idx(f.rgb.size() / 3);
        for (std::size_t i = 0; i < idx.size(); ++i) {
            const std::uint8_t* p = &f.rgb[i * 3];
            int& n = nearest[p[0] << 16 | p[1] << 8 | p[2]];
            if (n < 0) {
                long best = -1;
                for (std::size_t e = 0; e < out.palette.size(); ++e) {
                    long d = 0;
                    for (int c = 0; c < 3; ++c) d += (p[c] - out.palette[e][c]) * (p[c] - out.palette[e][c]);
                    if (best < 0 || d < best) best = d, n = static_cast<int>(e);
                }
            }
            idx[i] = static_cast<std::uint8_t>(n);
        }
        out.frames.push_back(std::move(idx));
    }
    return out;
}

void put32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void chunk(Bytes& png, const char* type, const Bytes& body) {
    put32(png, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    put32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

struct Rect {
    int x, y, w, h;
};

// PNG scanlines of one rectangle of indices, deflated. Filters do not help
// palette pictures, so every row goes unfiltered.
Bytes image_data(const Bytes& idx, int width, Rect r) {
    Bytes raw;
    raw.reserve((static_cast<std::size_t>(r.w) + 1) * r.h);
    for (int y = 0; y < r.h; ++y) {
        raw.push_back(0);
        const auto row = idx.begin() + static_cast<long>(r.y + y) * width + r.x;
        raw.insert(raw.end(), row, row + r.w);
    }
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("zlib failed");
    Bytes out(deflateBound(&z, raw.size()));
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("zlib failed");
    return out;
}

// The smallest rectangle outside which `now` equals `before`; one pixel when
// nothing changed (a frame needs at least one).
Rect changed(const Bytes& before, const Bytes& now, int width, int height) {
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (now[i] == before[i]) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    if (x1 < 0) return {0, 0, 1, 1};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Bytes apng(const Indexed& pic, int width, int height, int fps) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes b;
    put32(b, static_cast<std::uint32_t>(width));
    put32(b, static_cast<std::uint32_t>(height));
    b.insert(b.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices, no interlace
    chunk(png, "IHDR", b);
    b.clear();
    for (const auto& c : pic.palette) b.insert(b.end(), c.begin(), c.end());
    chunk(png, "PLTE", b);
    b.clear();
    put32(b, static_cast<std::uint32_t>(pic.frames.size()));
    put32(b, 0);  // loop for ever
    chunk(png, "acTL", b);
    std::uint32_t seq = 0;
    for (std::size_t f = 0; f < pic.frames.size(); ++f) {
        // Frames are drawn over the previous one and left in place, so each
        // needs only what changed; the first (also shown on a restart) is whole.
        const Rect r = f == 0 ? Rect{0, 0, width, height} : changed(pic.frames[f - 1], pic.frames[f], width, height);
        b.clear();
        put32(b, seq++);
        put32(b, static_cast<std::uint32_t>(r.w));
        put32(b, static_cast<std::uint32_t>(r.h));
        put32(b, static_cast<std::uint32_t>(r.x));
        put32(b, static_cast<std::uint32_t>(r.y));
        put16(b, 1);
        put16(b, static_cast<std::uint16_t>(fps));
        b.push_back(0);  // dispose: none
        b.push_back(0);  // blend: source
        chunk(png, "fcTL", b);
        const Bytes data = image_data(pic.frames[f], width, r);
        if (f == 0) {
            chunk(png, "IDAT", data);
        } else {
            b.clear();
            put32(b, seq++);
            b.insert(b.end(), data.begin(), data.end());
            chunk(png, "fdAT", b);
        }
    }
    chunk(png, "IEND", {});
    return png;
}

int usage() {
    std::fprintf(stderr, "usage: make_preview --width W --fps N --out FILE FRAME.jpg...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int width = 0, fps = 0;
    std::string out;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--width" || a == "--fps" || a == "--out") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--out")
                out = v;
            else
                (a == "--width" ? width : fps) = std::atoi(v.c_str());
        } else if (a.rfind("--", 0) == 0) {
            return usage();
        } else {
            inputs.push_back(a);
        }
    }
    if (width <= 0 || fps <= 0 || fps > 65535 || out.empty() || inputs.empty()) return usage();
    try {
        std::vector<Image> frames;
        for (const auto& path : inputs) {
            frames.push_back(shrink(decode_jpeg(path), width));
            if (frames.back().width != frames.front().width || frames.back().height != frames.front().height)
                throw std::runtime_error(path + ": not the size of the first frame");
        }
        const Bytes png = apng(quantize(frames, 256), frames.front().width, frames.front().height, fps);
        std::ofstream o(out, std::ios::binary);
        o.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!o.flush()) throw std::runtime_error("cannot write " + out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_preview: %s\n", e.what());
        return 1;
    }
}
