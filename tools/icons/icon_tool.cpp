// Icon chores that need a PNG decoder:
//
//   icon_tool png IN.png OUT.png   rewrite a rendered icon as pixels alone:
//                                  POV-Ray stamps the render date into its
//                                  PNGs, so the committed icons would change
//                                  on every render without this
//   icon_tool cpp IN.png OUT.cpp   C++ source holding the pixels as 8-bit
//                                  RGBA, so that the program carries its
//                                  window icon and reads no file to show it

#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool write_cpp(const png_image& img, const std::vector<png_byte>& pixels, const char* path) {
    std::string src =
        "// Generated from the icon PNG by tools/icons/icon_tool; do not edit.\n"
        "#include \"app/icon.h\"\n\n"
        "namespace app::icon_data {\n"
        "extern const int width = " + std::to_string(img.width) + ";\n"
        "extern const int height = " + std::to_string(img.height) + ";\n"
        "extern const unsigned char rgba[] = {";
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        src += (i % 16 == 0 ? "\n    " : " ") + std::to_string(pixels[i]) + ",";
    }
    src += "\n};\n}  // namespace app::icon_data\n";
    std::ofstream out(path, std::ios::binary);
    out << src;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "png" && mode != "cpp") {
        std::fprintf(stderr, "usage: icon_tool png|cpp IN.png OUT\n");
        return 2;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, argv[2])) {
        std::fprintf(stderr, "icon_tool: %s: %s\n", argv[2], img.message);
        return 1;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "icon_tool: %s: %s\n", argv[2], img.message);
        return 1;
    }
    const bool ok = mode == "cpp" ? write_cpp(img, pixels, argv[3])
                                  : png_image_write_to_file(&img, argv[3], 0, pixels.data(), 0, nullptr) != 0;
    if (!ok) {
        std::fprintf(stderr, "icon_tool: cannot write %s%s%s\n", argv[3], img.message[0] ? ": " : "", img.message);
        return 1;
    }
}
