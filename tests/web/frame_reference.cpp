// Writes the built-in frames as the desktop program decodes them: frame 0 to
// 17 back to back, 512 x 384 pixels each, 3 bytes a pixel (RGB). The web
// page's tests identify what its canvas shows against these.
//   frame_reference OUTPUT

#include <cstdio>
#include <fstream>
#include <vector>

#include "anim/frames.h"
#include "anim/stored_frames.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_reference OUTPUT\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    for (int slot = 0; slot < anim::kFrameCount; ++slot) {
        const anim::Frame f = anim::decode_frame(anim::stored_frame(slot), anim::PixelOrder::RGBX);
        std::vector<char> rgb;
        rgb.reserve(f.pixels.size() / 4 * 3);
        for (std::size_t i = 0; i < f.pixels.size(); i += 4) rgb.insert(rgb.end(), &f.pixels[i], &f.pixels[i + 3]);
        out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "frame_reference: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
