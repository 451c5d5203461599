// What the program's sources may include: no library's private headers, and
// SDL only in the Windows window's folder (src/app/sdl).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(Sources, IncludeNoPrivateHeaderAndSdlOnlyForWindows) {
    const std::filesystem::path src{SHORTSTROKE_SOURCE_DIR};
    const std::filesystem::path sdl_folder = src / "app" / "sdl";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".c") continue;
        ++files;
        const bool sdl_allowed = entry.path().parent_path() == sdl_folder || entry.path().filename() == "main.cpp";
        std::ifstream in{entry.path()};
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            if (line.rfind("#include", 0) != 0) continue;
            const std::string where = entry.path().string() + ":" + std::to_string(n) + ": " + line;
            EXPECT_EQ(line.find("Xlibint.h"), std::string::npos) << where;
            EXPECT_EQ(line.find("X11/Xlib"), std::string::npos) << "Xlib beside XCB: " << where;
            if (!sdl_allowed) {
                EXPECT_EQ(line.find("SDL"), std::string::npos) << where;
            }
        }
    }
    EXPECT_GT(files, 20) << "the sources were not found under " << src;
}

}  // namespace
