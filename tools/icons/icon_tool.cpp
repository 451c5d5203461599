// Icon chores that need a PNG decoder:
//
//   icon_tool png IN.png OUT.png   rewrite a rendered icon as pixels alone:
//                                  POV-Ray stamps the render date into its
//                                  PNGs, so the committed icons would change
//                                  on every render without this
//   icon_tool cpp IN.png OUT.cpp   C++ source holding the pixels as 8-bit
//                                  RGBA, so that the program carries its
//                                  window icon and reads no file to show it
//   icon_tool ico OUT.ico IN.png...  a Windows icon holding the PNGs byte for
//                                  byte (Windows reads PNG entries), for the
//                                  program's resources and its installer

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

int write_ico(const char* path, const std::vector<const char*>& pngs) {
    std::string head, body;
    put16(head, 0);  // reserved
    put16(head, 1);  // an icon, not a cursor
    put16(head, static_cast<unsigned>(pngs.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
    for (const char* png : pngs) {
        std::ifstream in(png, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "icon_tool: %s: %s\n", png, img.message);
            return 1;
        }
        png_image_free(&img);
        if (img.width > 256 || img.height > 256) {
            std::fprintf(stderr, "icon_tool: %s: an icon is at most 256 pixels a side\n", png);
            return 1;
        }
        head += static_cast<char>(img.width & 0xff);  // 256 is written 0
        head += static_cast<char>(img.height & 0xff);
        head += '\0';     // no palette
        head += '\0';     // reserved
        put16(head, 1);   // colour planes
        put16(head, 32);  // bits a pixel
        put32(head, static_cast<std::uint32_t>(bytes.size()));
        put32(head, offset);
        offset += static_cast<std::uint32_t>(bytes.size());
        body += bytes;
    }
    std::ofstream out(path, std::ios::binary);
    out << head << body;
    if (!out.flush()) {
        std::fprintf(stderr, "icon_tool: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

bool write_cpp(const png_image& img, const std::vector<png_byte>& pixels, const char* path) {
    std::string src =
        "// Generated from the icon PNG by tools/icons/icon_tool; do not edit.\n"
        "#include \"app/icon.h\"\n\n"
        "namespace app::icon_data {\n"
        "extern const int width = " +
        std::to_string(img.width) +
        ";\n"
        "extern const int height = " +
        std::to_string(img.height) +
        ";\n"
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
    if (argc >= 4 && std::string{argv[1]} == "ico") return write_ico(argv[2], {argv + 3, argv + argc});
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "png" && mode != "cpp") {
        std::fprintf(stderr, "usage: icon_tool png|cpp IN.png OUT\n       icon_tool ico OUT.ico IN.png...\n");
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
