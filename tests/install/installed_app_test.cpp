// The installed program, started the way a user without the source tree
// would: through a copy of scripts/run away from any tree, with the unpacked
// package's bin on PATH. On the e2e harness's private Xvfb it must show the
// built-in animation in a window a desktop can match to the desktop entry
// (WM_CLASS) and show with the program's icon, and quit with status 0 on ESC.

// gtest before Xlib: Xlib's macros (None, Bool) would break gtest's names.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/icon.h"
#include "harness.h"

namespace {

// The unpacked package's programs, set by the build.
const std::string kInstalledBin = SHORTSTROKE_INSTALLED_BIN;

std::string class_hint(Display* dpy, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(dpy, w, &hint)) return "";
    std::string both = std::string{hint.res_name ? hint.res_name : ""} + "/" + (hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return both;
}

// _NET_WM_ICON: width, height, then one ARGB value a pixel (in longs, as Xlib
// hands out 32-bit properties).
std::vector<unsigned long> net_wm_icon(Display* dpy, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom prop = XInternAtom(dpy, "_NET_WM_ICON", False);
    std::vector<unsigned long> values;
    if (XGetWindowProperty(dpy, w, prop, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

TEST(Installed, RunsFromThePackageWithItsIconAndQuitsOnEsc) {
    e2e::App app;
    const char* path = std::getenv("PATH");
    app.launch({{"PATH", kInstalledBin + ":" + (path ? path : "/usr/bin:/bin")}});
    app.wait_running();  // frame 0, then frame 1: the built-in frames are there and turning

    Display* dpy = app.x().get();
    // The class is the program's name; the desktop entry's StartupWMClass matches it.
    const std::string cls = class_hint(dpy, app.window());
    EXPECT_NE(cls.find("shortstroke"), std::string::npos) << "WM_CLASS " << cls;

    // The window icon is the committed 64 px icon, pixel for pixel.
    const auto icon = net_wm_icon(dpy, app.window());
    const auto w = static_cast<unsigned long>(app::icon_data::width);
    const auto h = static_cast<unsigned long>(app::icon_data::height);
    ASSERT_EQ(icon.size(), 2 + w * h) << "no icon of the embedded size";
    EXPECT_EQ(icon[0], w);
    EXPECT_EQ(icon[1], h);
    int differing = 0;
    for (unsigned long i = 0; i < w * h; ++i) {
        const unsigned char* p = &app::icon_data::rgba[i * 4];
        const unsigned long argb = static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                                   static_cast<unsigned long>(p[1]) << 8 | p[2];
        if ((icon[2 + i] & 0xffffffffUL) != argb) ++differing;
    }
    EXPECT_EQ(differing, 0) << "pixels of the window icon differ from the embedded icon";
    // And that icon is the rounded tile: corners clear, middle opaque.
    EXPECT_EQ(app::icon_data::rgba[3], 0);
    EXPECT_EQ(app::icon_data::rgba[((h / 2) * w + w / 2) * 4 + 3], 255);

    app.key("Escape");
    EXPECT_EQ(app.wait_exit(e2e::Seconds{10}), 0) << app.child().stderr_text();
}

}  // namespace
