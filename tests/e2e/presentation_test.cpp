// How frames reach an X screen: each sent to the server once, then shown by a
// copy inside it. A program that sent a frame's pixels per shown frame (over
// the connection, or through a shared-memory image), or that the server woke
// after every copy, fails here.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

// Bytes the process has written, to its X connection above all.
long long written(pid_t pid) {
    std::ifstream io{"/proc/" + std::to_string(pid) + "/io"};
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

bool maps_shared_image(pid_t pid) {
    std::ifstream maps{"/proc/" + std::to_string(pid) + "/maps"};
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/SYSV") != std::string::npos) return true;
    return false;
}

TEST(X11Presentation, NoFrameCrossesTheConnectionPerShownFrame) {
    App app;
    app.start_in(Phase::FullPace);
    const pid_t pid = app.child().pid();
    // Two seconds at full pace: some 120 frames shown.
    const long long before = written(pid);
    const long long woken_before = app.child().wake_ups();
    const int steps = app.record(Seconds{2}).forward_steps();
    const long long bytes = written(pid) - before;
    const long long woken = app.child().wake_ups() - woken_before;
    ASSERT_GE(before, 0) << "no /proc/PID/io";
    ASSERT_GE(steps, 60) << "the animation is not at full pace";
    note(std::to_string(steps) + " frames shown, " + std::to_string(bytes) + " bytes written, " +
         std::to_string(woken) + " wake-ups in 2 s");
    // A copy request is 28 bytes; one frame's pixels are 786,432.
    EXPECT_LT(bytes, 100'000) << "pixels sent per frame";
    EXPECT_FALSE(maps_shared_image(pid)) << "a shared-memory image: pixels copied per frame";
    // One sleep a frame, to its deadline: with nothing done to the window the
    // server has nothing to wake the program for (a report after every copy
    // that it needs no redrawing, say).
    EXPECT_LT(woken, steps * 5 / 4) << "woken more than once a frame";
}

// The X11 window is the program's own XCB client: neither SDL nor Xlib in
// the running program.
TEST(X11Presentation, LoadsNeitherSdlNorXlib) {
    App app;
    app.start_in(Phase::FullPace);
    std::ifstream maps{"/proc/" + std::to_string(app.child().pid()) + "/maps"};
    std::string objects;
    for (std::string line; std::getline(maps, line);)
        if (const auto at = line.find('/'); at != std::string::npos) objects += line.substr(at) + "\n";
    ASSERT_NE(objects.find("libxcb"), std::string::npos) << objects;
    for (const char* name : {"libSDL", "libX11.so", "libX11-xcb"})
        EXPECT_EQ(objects.find(name), std::string::npos) << name << " is loaded:\n" << objects;
}

}  // namespace
}  // namespace e2e
