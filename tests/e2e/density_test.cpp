// A high-density screen: the window at twice the size with the 2x frames,
// its border twice as thick, the scale the user can override, and input that
// acts as at scale 1 (the Keyboard and Pointer cases run on such a screen as
// well: label e2e-dense).

#include <gtest/gtest.h>

#include <algorithm>

#include "control/layout.h"
#include "harness.h"

namespace e2e {
namespace {

using control::kClientHeight;
using control::kClientWidth;

TEST(Density, TwiceTheSizeWithTheDenseFramesInATwiceAsThickBorder) {
    App app{desktop_from_env(), dense_screen()};
    app.launch();
    app.wait_running();
    ASSERT_EQ(app.scale(), 2);
    EXPECT_EQ(app.info().width, 2 * kClientWidth);
    EXPECT_EQ(app.info().height, 2 * kClientHeight);
    // Each strip of the sunken edge is two device pixels thick.
    EXPECT_EQ(app.edge_differences(), 0) << "pixels off the sunken edge at twice its size";
    // At (4, 4): the 2x frame itself, one to one.
    const auto area = app.grab_area();
    ASSERT_TRUE(area);
    const FrameBook& book = App::frames(2);
    const auto m = book.identify(*area);
    ASSERT_GE(m.slot, 0);
    const double d = book.distance(*area, m.slot);
    note("the picture at (4, 4) is the 2x frame " + std::to_string(m.slot) + ", mean difference " + std::to_string(d));
    EXPECT_LT(d, 0.5);
}

TEST(Density, EscapeEndsWithStatusZero) {
    App app{desktop_from_env(), dense_screen()};
    app.launch();
    app.wait_running();
    ASSERT_EQ(app.scale(), 2);
    app.key("Escape");
    const auto status = app.wait_exit(Seconds{5});
    ASSERT_TRUE(status) << "still running after ESC";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app.stderr_text(), "");
}

// The user's override and the toolkits' variable against the X resource.
struct Choice {
    const char* name;
    bool dense;  // Xft.dpi 192
    std::map<std::string, std::optional<std::string>> env;
    int scale;
    const char* warning;  // the start of the one line on stderr, or empty
};
void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class ScaleChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(ScaleChoice, SizesTheWindow) {
    const Choice& c = GetParam();
    App app{desktop_from_env(), c.dense ? dense_screen() : Screen{}};
    if (app.desktop() == Desktop::Weston) GTEST_SKIP() << "on Wayland the compositor's output scale decides";
    app.launch(c.env);
    app.wait_running();
    EXPECT_EQ(app.scale(), c.scale);
    EXPECT_EQ(app.info().width, kClientWidth * c.scale);
    EXPECT_EQ(app.info().height, kClientHeight * c.scale);
    const std::string err = app.stderr_text();
    if (*c.warning == '\0') {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(err.rfind(c.warning, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Density, ScaleChoice,
    ::testing::Values(
        Choice{"OverrideOneOnADenseScreen", true, {{"SHORTSTROKE_SCALE", "1"}}, 1, ""},
        Choice{"OverrideTwoOnAPlainScreen", false, {{"SHORTSTROKE_SCALE", "2"}}, 2, ""},
        Choice{"BadOverrideKeepsTheDensity",
               true,
               {{"SHORTSTROKE_SCALE", "x"}},
               2,
               "shortstroke: SHORTSTROKE_SCALE must be 1 or 2, not \"x\""},
        Choice{"GdkScaleTwoOnAPlainScreen", false, {{"GDK_SCALE", "2"}}, 2, ""},
        Choice{"GdkScaleOneOnADenseScreen", true, {{"GDK_SCALE", "1"}}, 1, ""},
        Choice{"BadGdkScaleKeepsTheDensity", true, {{"GDK_SCALE", "0"}}, 2, "shortstroke: GDK_SCALE must be"}),
    [](const auto& info) { return std::string{info.param.name}; });

}  // namespace
}  // namespace e2e
