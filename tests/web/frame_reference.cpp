// Writes frames as the desktop program decodes them, frame 0 to 17 back to
// back, 3 bytes a pixel (RGB): the built-in frames (512 x 384), and with a
// second output those at twice the density (1024 x 768). The web page's tests
// identify what its canvas shows against these.
//   frame_reference OUTPUT [OUTPUT_2X]

#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include "anim/frames.h"
#include "anim/stored_frames.h"

namespace {

bool write(const char* path, const std::function<anim::Frame(int slot)>& decode) {
    std::ofstream out(path, std::ios::binary);
    for (int slot = 0; slot < anim::kFrameCount; ++slot) {
        const anim::Frame f = decode(slot);
        std::vector<char> rgb;
        rgb.reserve(f.pixels.size() / 4 * 3);
        for (std::size_t i = 0; i < f.pixels.size(); i += 4) rgb.insert(rgb.end(), &f.pixels[i], &f.pixels[i + 3]);
        out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    }
    out.close();
    if (!out) std::fprintf(stderr, "frame_reference: cannot write %s\n", path);
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: frame_reference OUTPUT [OUTPUT_2X]\n");
        return 2;
    }
    try {
        if (!write(argv[1],
                   [](int slot) { return anim::decode_frame(anim::stored_frame(slot), anim::PixelOrder::RGBX); }))
            return 1;
        if (argc == 3 && !write(argv[2], [](int slot) {
                return anim::decode_frame(anim::stored_frame_2x(slot), anim::PixelOrder::RGBX, 2);
            }))
            return 1;
    } catch (const anim::FrameError& e) {
        std::fprintf(stderr, "frame_reference: %s\n", e.what());
        return 1;
    }
    return 0;
}
