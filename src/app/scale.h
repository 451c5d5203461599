#pragma once
// How many device pixels the window gives each logical pixel of its layout:
// 1, or 2 on a high-density screen (the only other density there are frames
// for). Plain C++: the choice is made from values the caller reads off the
// environment and the display, so that it can be tested without either.

#include <optional>
#include <string>
#include <vector>

namespace app {

inline constexpr int kMaxScale = 2;

// Where a value is absent (a variable unset or empty, no such resource) it is nullopt.
struct ScaleSources {
    std::optional<std::string> user;       // SHORTSTROKE_SCALE: "1" or "2"
    std::optional<std::string> gdk_scale;  // GDK_SCALE: a whole number from 1 up
    std::optional<std::string> xft_dpi;    // the X resource Xft.dpi
    std::optional<double> display_dpi;     // the window's display as the system reports it (Windows)
};

// Which of the sources decided.
enum class ScaleSource { User, GdkScale, XftDpi, DisplayDpi, Default };

struct ScaleChoice {
    int scale = 1;
    ScaleSource source = ScaleSource::Default;
    // What was wrong with a value that was passed over: one line each, without the newline.
    std::vector<std::string> warnings;
};

// SHORTSTROKE_SCALE when it is 1 or 2; else the display's scale, as toolkits
// take it: GDK_SCALE (2 or more is 2), else Xft.dpi, else the display's DPI
// (144 or more is 2), else 1.
ScaleChoice choose_scale(const ScaleSources& from);

// The logical coordinate of a device pixel at `scale`: the logical pixel it
// lies in, rounding down below zero as well (a captured pointer left of the
// window). Any int, INT_MIN included, maps into range.
int to_logical(int device, int scale);

}  // namespace app
