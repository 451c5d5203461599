// Turns a PNG into C++ source holding its pixels as 8-bit RGBA, so that the
// program carries its window icon inside itself and reads no file to show it.
//
//   icon_pixels IN.png OUT.cpp

#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_pixels IN.png OUT.cpp\n");
        return 2;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, argv[1])) {
        std::fprintf(stderr, "icon_pixels: %s: %s\n", argv[1], img.message);
        return 1;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "icon_pixels: %s: %s\n", argv[1], img.message);
        return 1;
    }
    std::string src =
        "// Generated from the icon PNG by tools/icons/icon_pixels; do not edit.\n"
        "#include \"app/icon.h\"\n\n"
        "namespace app::icon_data {\n"
        "extern const int width = " + std::to_string(img.width) + ";\n"
        "extern const int height = " + std::to_string(img.height) + ";\n"
        "extern const unsigned char rgba[] = {";
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        src += (i % 16 == 0 ? "\n    " : " ") + std::to_string(pixels[i]) + ",";
    }
    src += "\n};\n}  // namespace app::icon_data\n";
    std::ofstream out(argv[2], std::ios::binary);
    out << src;
    if (!out.flush()) {
        std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[2]);
        return 1;
    }
}
