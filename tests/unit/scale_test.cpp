// The window's scale as a table: the user's override, then the display's
// scale as toolkits read it, and the one line a bad value is worth.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "app/scale.h"

namespace {

using app::ScaleSource;
using app::ScaleSources;

TEST(Scale, OverrideThenGdkScaleThenXftDpiThenDisplayDpi) {
    const std::nullopt_t none = std::nullopt;
    const struct {
        ScaleSources from;
        int scale;
        ScaleSource source;
        std::vector<std::string> warned;  // the variables the warnings name, in order
    } cases[] = {
        {{none, none, none, none}, 1, ScaleSource::Default, {}},
        // The override wins over everything, either way.
        {{"2", none, none, none}, 2, ScaleSource::User, {}},
        {{"1", "2", "192", 192.0}, 1, ScaleSource::User, {}},
        {{"2", "1", "96", 96.0}, 2, ScaleSource::User, {}},
        // A bad override says so and falls back to the display's scale.
        {{"3", none, "192", none}, 2, ScaleSource::XftDpi, {"SHORTSTROKE_SCALE"}},
        {{"0", none, none, none}, 1, ScaleSource::Default, {"SHORTSTROKE_SCALE"}},
        {{"x", "2", none, none}, 2, ScaleSource::GdkScale, {"SHORTSTROKE_SCALE"}},
        {{"2.0", none, none, none}, 1, ScaleSource::Default, {"SHORTSTROKE_SCALE"}},
        {{" 2", none, none, none}, 1, ScaleSource::Default, {"SHORTSTROKE_SCALE"}},
        {{"-1", none, "96", none}, 1, ScaleSource::XftDpi, {"SHORTSTROKE_SCALE"}},
        // GDK_SCALE: a whole number from 1; 2 or more is 2, the densest frames there are.
        {{none, "1", "192", none}, 1, ScaleSource::GdkScale, {}},
        {{none, "2", "96", none}, 2, ScaleSource::GdkScale, {}},
        {{none, "3", none, none}, 2, ScaleSource::GdkScale, {}},
        {{none, "01", none, none}, 1, ScaleSource::GdkScale, {}},
        {{none, "99999999999999999999999", none, none}, 2, ScaleSource::GdkScale, {}},
        {{none, "0", "192", none}, 2, ScaleSource::XftDpi, {"GDK_SCALE"}},
        {{none, "1.5", none, none}, 1, ScaleSource::Default, {"GDK_SCALE"}},
        {{none, "-2", "96", none}, 1, ScaleSource::XftDpi, {"GDK_SCALE"}},
        {{"big", "two", "192", none}, 2, ScaleSource::XftDpi, {"SHORTSTROKE_SCALE", "GDK_SCALE"}},
        // Xft.dpi: from 144 dots per inch up is 2; a value that is no number is passed over quietly.
        {{none, none, "96", none}, 1, ScaleSource::XftDpi, {}},
        {{none, none, "143.9", none}, 1, ScaleSource::XftDpi, {}},
        {{none, none, "144", none}, 2, ScaleSource::XftDpi, {}},
        {{none, none, "192", none}, 2, ScaleSource::XftDpi, {}},
        {{none, none, "192.0 ", none}, 2, ScaleSource::XftDpi, {}},
        {{none, none, "384", none}, 2, ScaleSource::XftDpi, {}},
        {{none, none, "dense", 192.0}, 2, ScaleSource::DisplayDpi, {}},
        {{none, none, "192dpi", none}, 1, ScaleSource::Default, {}},
        {{none, none, "-192", none}, 1, ScaleSource::Default, {}},
        {{none, none, "nan", none}, 1, ScaleSource::Default, {}},
        {{none, none, "", none}, 1, ScaleSource::Default, {}},
        // The display's DPI, where the system reports it (Windows).
        {{none, none, none, 96.0}, 1, ScaleSource::DisplayDpi, {}},
        {{none, none, none, 120.0}, 1, ScaleSource::DisplayDpi, {}},
        {{none, none, none, 144.0}, 2, ScaleSource::DisplayDpi, {}},
        {{none, none, none, 192.0}, 2, ScaleSource::DisplayDpi, {}},
        {{none, none, none, 0.0}, 1, ScaleSource::Default, {}},
        {{"x", none, none, 192.0}, 2, ScaleSource::DisplayDpi, {"SHORTSTROKE_SCALE"}},
    };
    for (const auto& c : cases) {
        const std::string name = "SHORTSTROKE_SCALE=" + c.from.user.value_or("-") +
                                 " GDK_SCALE=" + c.from.gdk_scale.value_or("-") +
                                 " Xft.dpi=" + c.from.xft_dpi.value_or("-") +
                                 " dpi=" + (c.from.display_dpi ? std::to_string(*c.from.display_dpi) : "-");
        const app::ScaleChoice got = app::choose_scale(c.from);
        EXPECT_EQ(got.scale, c.scale) << name;
        EXPECT_EQ(got.source, c.source) << name;
        ASSERT_EQ(got.warnings.size(), c.warned.size()) << name;
        for (std::size_t i = 0; i < c.warned.size(); ++i)
            EXPECT_EQ(got.warnings[i].rfind(c.warned[i] + " must be ", 0), 0u) << got.warnings[i];
    }
}

TEST(Scale, AWarningQuotesTheValueOnOneLine) {
    const struct {
        std::string value;
        std::string quoted;
    } cases[] = {
        {"x", "\"x\""},
        {"1\n2", "\"1?2\""},
        {"\x1b[2J", "\"?[2J\""},
        {std::string(50, '9') + "0", "\"" + std::string(40, '9') + "...\""},
        // Cut at 40 bytes, but never inside a character: é is two bytes, € three, 😀 four.
        {std::string(39, '9') + "\u00e9" + "0", "\"" + std::string(39, '9') + "...\""},
        {std::string(38, '9') + "\u20ac" + "0", "\"" + std::string(38, '9') + "...\""},
        {std::string(37, '9') + "\U0001F600" + "0", "\"" + std::string(37, '9') + "...\""},
        {std::string(38, '9') + "\u00e9" + "0", "\"" + std::string(38, '9') + "\u00e9...\""},  // ends at the cut
        {std::string(38, '9') + "\u00e9", "\"" + std::string(38, '9') + "\u00e9\""},           // 40 bytes: no cut
    };
    for (const auto& c : cases) {
        const auto got = app::choose_scale({c.value, std::nullopt, std::nullopt, std::nullopt});
        ASSERT_EQ(got.warnings.size(), 1u);
        EXPECT_EQ(got.warnings[0], "SHORTSTROKE_SCALE must be 1 or 2, not " + c.quoted + "; using the display's scale");
    }
}

TEST(Scale, DevicePixelsToLogicalRoundDown) {
    const struct {
        int device, scale, logical;
    } cases[] = {
        {0, 1, 0},
        {7, 1, 7},
        {-7, 1, -7},
        {INT_MIN, 1, INT_MIN},
        {0, 2, 0},
        {1, 2, 0},
        {2, 2, 1},
        {1031, 2, 515},
        {-1, 2, -1},
        {-2, 2, -1},
        {-3, 2, -2},
        {INT_MAX, 2, INT_MAX / 2},
        {INT_MIN, 2, INT_MIN / 2},
        {INT_MIN + 1, 2, INT_MIN / 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::to_logical(c.device, c.scale), c.logical) << c.device << " at scale " << c.scale;
}

}  // namespace
