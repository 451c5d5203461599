#include "app/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace app {
namespace {

// Resolutions from this many dots per inch up get the 2x frames: the middle
// between 96 (1x) and 192 (2x), where toolkits switch as well.
constexpr double kDenseDpi = 144.0;

bool continues_a_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A value as a warning shows it: quoted, on one line, and not too long to
// read; cut where a UTF-8 character starts, not in the middle of one.
std::string quoted(const std::string& value) {
    constexpr std::size_t kShown = 40;
    std::size_t shown = std::min(value.size(), kShown);
    // A character has at most three bytes after its first.
    for (int back = 0; back < 3 && shown < value.size() && shown > 0 && continues_a_character(value[shown]); ++back)
        --shown;
    std::string out = "\"";
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        out += c < 0x20 || c == 0x7F ? '?' : value[i];
    }
    return out + (shown < value.size() ? "...\"" : "\"");
}

// A whole number written in decimal digits alone, held to [0, kMaxScale];
// nullopt for anything else ("1.5", "-1", " 2", "two").
std::optional<int> whole_number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), kMaxScale);  // held small: no overflow on a long string
    }
    return value;
}

int scale_for_dpi(double dpi) { return dpi >= kDenseDpi ? 2 : 1; }

// Xft.dpi is a number of dots per inch, whole ("192") or not ("144.5").
std::optional<double> dpi_value(const std::string& s) {
    const char* begin = s.c_str();
    char* end = nullptr;
    const double dpi = std::strtod(begin, &end);
    if (end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0' || !std::isfinite(dpi) || dpi <= 0) return std::nullopt;
    return dpi;
}

}  // namespace

ScaleChoice choose_scale(const ScaleSources& from) {
    ScaleChoice choice;
    if (from.user) {
        if (*from.user == "1" || *from.user == "2") {
            choice.scale = *from.user == "2" ? 2 : 1;
            choice.source = ScaleSource::User;
            return choice;
        }
        choice.warnings.push_back("SHORTSTROKE_SCALE must be 1 or 2, not " + quoted(*from.user) +
                                  "; using the display's scale");
    }
    if (from.gdk_scale) {
        if (const auto n = whole_number(*from.gdk_scale); n && *n >= 1) {
            choice.scale = *n;
            choice.source = ScaleSource::GdkScale;
            return choice;
        }
        choice.warnings.push_back("GDK_SCALE must be a whole number of 1 or more, not " + quoted(*from.gdk_scale) +
                                  "; using the display's scale");
    }
    // A desktop's own setting that cannot be read is passed over quietly, as toolkits do.
    if (from.xft_dpi) {
        if (const auto dpi = dpi_value(*from.xft_dpi)) {
            choice.scale = scale_for_dpi(*dpi);
            choice.source = ScaleSource::XftDpi;
            return choice;
        }
    }
    if (from.display_dpi && std::isfinite(*from.display_dpi) && *from.display_dpi > 0) {
        choice.scale = scale_for_dpi(*from.display_dpi);
        choice.source = ScaleSource::DisplayDpi;
    }
    return choice;
}

int to_logical(int device, int scale) {
    if (scale <= 1) return device;
    // Division rounds toward zero; a pixel left of (or above) the window
    // belongs to the logical pixel below it.
    const int q = device / scale;
    return device % scale < 0 ? q - 1 : q;
}

}  // namespace app
