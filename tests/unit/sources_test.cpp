// What the program's sources may include: no library's private headers, no
// Xlib beside XCB, and no SDL.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Scans every source file for include lines that name a private Xlib header, Xlib itself or SDL,
// and reports each match with its file, line number and text.
TEST(Sources, IncludeNoPrivateHeaderNorXlibNorSdl) {
    const std::filesystem::path src{SHORTSTROKE_SOURCE_DIR};
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        // Only C and C++ sources and headers are read or counted; any other file is skipped.
        if (ext != ".cpp" && ext != ".h" && ext != ".c") continue;
        ++files;
        std::ifstream in{entry.path()};
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            // True only when the line starts with "#include" in its first column, so an indented
            // include is not checked.
            if (line.rfind("#include", 0) != 0) continue;
            const std::string where = entry.path().string() + ":" + std::to_string(n) + ": " + line;
            EXPECT_EQ(line.find("Xlibint.h"), std::string::npos) << where;
            EXPECT_EQ(line.find("X11/Xlib"), std::string::npos) << "Xlib beside XCB: " << where;
            EXPECT_EQ(line.find("SDL"), std::string::npos) << where;
        }
    }
    // Without this an empty or wrong directory would pass, since every check above would run zero
    // times.
    EXPECT_GT(files, 20) << "the sources were not found under " << src;
}

}  // namespace
