// Renders the window's caption once, at build time, so that the program draws
// its own title bar without a font library: the text's coverage at 1x and 2x,
// written out as a C++ source.
//
//   caption_tool FONT.ttf TEXT MAX-WIDTH BAR-HEIGHT OUT.cpp
//
// The pixel size is the largest up to 12 at which the text fits MAX-WIDTH
// logical pixels at 1x; the 2x picture is rendered afresh at twice that size
// (not enlarged), and each is as high as the bar at its scale, the text
// centred on it.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Coverage {
    int width = 0, height = 0;
    std::vector<unsigned char> alpha;  // rows packed, top row first
};

// The text's width in pixels at the face's current size (hinted advances).
int text_width(FT_Face face, const std::string& text) {
    int pen = 0;
    for (const unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) continue;
        pen += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return pen;
}

Coverage render(FT_Face face, const std::string& text, int pixel_size, int height) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
    Coverage out;
    out.width = text_width(face, text);
    out.height = height;
    out.alpha.assign(static_cast<std::size_t>(out.width) * height, 0);
    // The line's ascender and descender centred in the bar, on a whole pixel.
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(-face->size->metrics.descender >> 6);
    const int baseline = (height - ascender - descender + 1) / 2 + ascender;
    int pen = 0;
    for (const unsigned char c : text) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                const int x = pen + g->bitmap_left + static_cast<int>(col);
                const int y = baseline - g->bitmap_top + static_cast<int>(row);
                if (x < 0 || y < 0 || x >= out.width || y >= out.height) continue;
                unsigned char& a = out.alpha[static_cast<std::size_t>(y) * out.width + x];
                a = std::max(a, g->bitmap.buffer[row * g->bitmap.pitch + col]);
            }
        pen += static_cast<int>(g->advance.x >> 6);
    }
    return out;
}

void write_array(std::string& src, const std::string& name, const Coverage& c) {
    src += "const unsigned char " + name + "[] = {";
    for (std::size_t i = 0; i < c.alpha.size(); ++i)
        src += (i % 24 == 0 ? "\n    " : " ") + std::to_string(c.alpha[i]) + ",";
    src += "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: caption_tool FONT.ttf TEXT MAX-WIDTH BAR-HEIGHT OUT.cpp\n");
        return 2;
    }
    const std::string text = argv[2];
    const int max_width = std::stoi(argv[3]), bar_height = std::stoi(argv[4]);
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
        std::fprintf(stderr, "caption_tool: cannot read the font %s\n", argv[1]);
        return 1;
    }
    int size = 12;
    for (; size > 6; --size) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        if (text_width(face, text) <= max_width) break;
    }
    const Coverage one = render(face, text, size, bar_height);
    const Coverage two = render(face, text, 2 * size, 2 * bar_height);
    std::string src = "// Made by the build from the caption with tools/caption/caption_tool; not to be edited.\n"
                      "#include \"app/wayland/caption.h\"\n\n"
                      "namespace app {\nnamespace {\n";
    write_array(src, "one", one);
    write_array(src, "two", two);
    src += "}  // namespace\n\n"
           "const CaptionImage& caption_image(int scale) {\n"
           "    static const CaptionImage images[] = {{" +
           std::to_string(one.width) + ", " + std::to_string(one.height) + ", one}, {" + std::to_string(two.width) +
           ", " + std::to_string(two.height) +
           ", two}};\n"
           "    return images[scale >= 2 ? 1 : 0];\n"
           "}\n\n}  // namespace app\n";
    std::ofstream out{argv[5], std::ios::binary};
    out << src;
    if (!out.flush()) {
        std::fprintf(stderr, "caption_tool: cannot write %s\n", argv[5]);
        return 1;
    }
    std::printf("caption: %d pixels, %d wide at 1x, %d at 2x\n", size, one.width, two.width);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
