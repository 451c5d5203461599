// The least an X client can do to loop the eighteen frames at 60 frames/s
// with the frames in the X server: each frame uploaded once as a pixmap, then
// one XCopyArea a frame on a 60 Hz deadline schedule, sleeping in poll on the
// connection in between. No toolkit, no input handling beyond reading what
// comes. Its CPU per frame, and the X server's for it, is the floor that
// `bench/run peers` sets the program's figures against.
//
//   floor FRAMES_DIR    the frame*.jpg files there, in name order
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> read_file(const std::filesystem::path& p) {
    std::ifstream in{p, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, {}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor FRAMES_DIR\n");
        return 2;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator{argv[1]})
        if (e.path().extension() == ".jpg") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr || files.empty()) {
        std::fprintf(stderr, "floor: no display or no frames\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    if (DefaultDepth(d, screen) < 24) {
        std::fprintf(stderr, "floor: needs a 24-bit screen\n");
        return 1;
    }
    // The window is the frames' size; they are all alike.
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> first = read_file(files.front());
    int w = 0, h = 0, sub = 0, colours = 0;
    if (tjDecompressHeader3(tj, first.data(), first.size(), &w, &h, &sub, &colours) != 0) {
        std::fprintf(stderr, "floor: %s: %s\n", files.front().c_str(), tjGetErrorStr2(tj));
        return 1;
    }
    const Window win = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, 0);
    XStoreName(d, win, "floor");
    XSelectInput(d, win, ExposureMask | StructureNotifyMask);

    XGCValues values{};
    values.graphics_exposures = False;
    const GC gc = XCreateGC(d, win, GCGraphicsExposures, &values);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4);
    std::vector<Pixmap> pixmaps;
    for (const auto& f : files) {
        std::vector<unsigned char> jpeg = read_file(f);
        if (tjDecompress2(tj, jpeg.data(), jpeg.size(), pixels.data(), w, 0, h, TJPF_BGRX, 0) != 0) {
            std::fprintf(stderr, "floor: %s: %s\n", f.c_str(), tjGetErrorStr2(tj));
            return 1;
        }
        XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), w, h, 32, 0);
        const Pixmap p = XCreatePixmap(d, win, static_cast<unsigned>(w), static_cast<unsigned>(h), static_cast<unsigned>(DefaultDepth(d, screen)));
        XPutImage(d, p, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
        image->data = nullptr;  // the vector's
        XDestroyImage(image);
        pixmaps.push_back(p);
    }
    tjDestroy(tj);
    pixels = {};

    XMapWindow(d, win);
    for (XEvent e;;) {
        XNextEvent(d, &e);
        if (e.type == MapNotify) break;
    }
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds{16'666'667};
    auto due = Clock::now();
    for (std::size_t i = 0;; i = (i + 1) % pixmaps.size()) {
        XCopyArea(d, pixmaps[i], win, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0);
        XFlush(d);
        // A stall of more than a period restarts the schedule, as the program's loop does.
        const auto now = Clock::now();
        if (now > due && now - due > period) due = now;
        due += period;
        for (auto t = Clock::now(); t < due; t = Clock::now()) {
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
            }
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - t).count();
            poll(&fd, 1, static_cast<int>(ms));
        }
    }
}
