// The pure parts of the Wayland window: the seat's codes as the display area
// takes them, a held key's repeats, what the compositor and the environment
// may say out of bounds, the buffers' size at each scale, and the title bar's
// picture.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <vector>

#include "anim/frames.h"
#include "app/frame_source.h"
#include "app/keys.h"
#include "app/wayland/caption.h"
#include "app/wayland/key_repeat.h"
#include "app/wayland/title_bar_image.h"
#include "app/wayland/shm_frames.h"
#include "app/wayland/input.h"
#include "control/handlers.h"

namespace {

using namespace std::chrono_literals;

TEST(WaylandInput, ButtonsNumberedAsOnX) {
    // Linux numbers the right button before the middle one; X and SDL do not.
    EXPECT_EQ(app::pointer_button(BTN_LEFT), 1);
    EXPECT_EQ(app::pointer_button(BTN_MIDDLE), 2);
    EXPECT_EQ(app::pointer_button(BTN_RIGHT), 3);
    EXPECT_EQ(app::pointer_button(BTN_SIDE), 4);
    EXPECT_EQ(app::pointer_button(BTN_EXTRA), 5);
    EXPECT_EQ(app::pointer_button(BTN_TASK), std::nullopt);
    EXPECT_EQ(app::pointer_button(0), std::nullopt);
}

TEST(WaylandInput, KeysTypeWhatTextInputWould) {
    const struct {
        std::uint32_t keysym, utf32;
        std::optional<std::uint32_t> typed;
    } cases[] = {
        {XKB_KEY_plus, '+', '+'},
        {XKB_KEY_KP_Add, '+', '+'},
        {XKB_KEY_space, ' ', ' '},
        {XKB_KEY_Escape, 27, control::kEscape},
        // Control+[ gives ESC's code without ESC's key: it must not end the program.
        {XKB_KEY_bracketleft, 27, std::nullopt},
        {XKB_KEY_Return, '\r', std::nullopt},
        {XKB_KEY_Tab, '\t', std::nullopt},
        {XKB_KEY_Delete, 0x7F, std::nullopt},
        {XKB_KEY_Shift_L, 0, std::nullopt},
        {XKB_KEY_adiaeresis, 0xE4, 0xE4},
    };
    for (const auto& c : cases) EXPECT_EQ(app::typed_character(c.keysym, c.utf32), c.typed) << "keysym " << c.keysym;
}

TEST(WaylandInput, PositionsRoundDownAlsoLeftOfTheWindow) {
    EXPECT_EQ(app::surface_pixel(wl_fixed_from_double(10.75)), 10);
    EXPECT_EQ(app::surface_pixel(wl_fixed_from_double(0.5)), 0);
    // Left of the window (a held button reports there): not pixel 0, which is on it.
    EXPECT_EQ(app::surface_pixel(wl_fixed_from_double(-0.5)), -1);
    EXPECT_EQ(app::surface_pixel(wl_fixed_from_double(-3.0)), -3);
}

TEST(KeyRepeat, AfterTheDelayAtTheRateUntilReleased) {
    app::KeyRepeat r;
    r.set_rate(25, 600);  // every 40 ms after 600 ms
    const app::KeyRepeat::Instant t0{};
    r.press(30, t0);
    EXPECT_EQ(r.deadline(), t0 + 600ms);
    EXPECT_EQ(r.due(t0 + 599ms), 0);
    EXPECT_EQ(r.due(t0 + 600ms), 1);
    EXPECT_EQ(r.due(t0 + 639ms), 0);
    EXPECT_EQ(r.due(t0 + 640ms), 1);
    // Looked at late: every repeat a keyboard would have sent meanwhile.
    EXPECT_EQ(r.due(t0 + 800ms), 4);
    EXPECT_EQ(r.deadline(), t0 + 840ms);
    // Another key's release leaves it repeating; its own stops it.
    r.release(31);
    EXPECT_TRUE(r.deadline());
    r.release(30);
    EXPECT_FALSE(r.deadline());
    EXPECT_EQ(r.due(t0 + 10s), 0);
}

TEST(KeyRepeat, ANewKeyTakesOverAndRateZeroRepeatsNothing) {
    app::KeyRepeat r;
    r.set_rate(10, 200);
    const app::KeyRepeat::Instant t0{};
    r.press(30, t0);
    r.press(48, t0 + 100ms);
    EXPECT_EQ(r.key(), 48u);
    EXPECT_EQ(r.deadline(), t0 + 300ms);
    r.release(30);
    EXPECT_TRUE(r.deadline()) << "the first key's release stopped the second's repeats";
    r.set_rate(0, 200);
    EXPECT_FALSE(r.deadline());
    r.press(30, t0);
    EXPECT_FALSE(r.deadline());
}

// Whatever rate and delay the compositor sends, a held key repeats at most
// 1000 times a second and starts within 10 s: a rate above 10^9 once gave an
// interval of 0 and a division by it.
TEST(KeyRepeat, RateAndDelayClamped) {
    const app::KeyRepeat::Instant t0{};
    const struct {
        int rate, delay_ms;
        std::chrono::milliseconds first;
        int due_in_a_second_after;
    } cases[] = {
        {INT_MAX, 0, 0ms, 1001},
        {2'000'000'000, -5, 0ms, 1001},
        {1000, INT_MAX, 10s, 1001},
        {25, 600, 600ms, 26},
    };
    for (const auto& c : cases) {
        app::KeyRepeat r;
        r.set_rate(c.rate, c.delay_ms);
        r.press(30, t0);
        ASSERT_TRUE(r.deadline()) << c.rate;
        EXPECT_EQ(*r.deadline(), t0 + c.first) << c.rate << " " << c.delay_ms;
        EXPECT_EQ(r.due(t0 + c.first + 1s), c.due_in_a_second_after) << c.rate << " " << c.delay_ms;
    }
}

TEST(WaylandInput, CursorSizeFromTheEnvironmentClamped) {
    const struct {
        const char* value;
        int size;
    } cases[] = {
        {nullptr, 24}, {"", 24}, {"32", 32}, {"48px", 48}, {"big", 24}, {"0", 24}, {"-16", 24},
        {"2147483647", 256}, {"99999999999999999999999", 256},
    };
    for (const auto& c : cases) EXPECT_EQ(app::cursor_size(c.value), c.size) << (c.value ? c.value : "unset");
}

// The bar's own picture: its colour says whether the window is active, the
// caption lies on it in the text's colour at each scale (rendered afresh at
// 2x, not enlarged), and the buttons at its right end take presses.
TEST(TitleBar, PictureAtEachScaleAndItsParts) {
    for (const int scale : {1, 2}) {
        const app::CaptionImage& caption = app::caption_image(scale);
        EXPECT_EQ(caption.height, app::kTitleBarHeight * scale);
        EXPECT_LE(caption.width, 462 * scale);
        const int pitch = app::kTitleBarWidth * scale * 4;
        for (const bool active : {true, false}) {
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * app::kTitleBarHeight * scale);
            app::draw_title_bar(pixels.data(), pitch, scale, active);
            const auto at = [&](int x, int y) {
                const std::uint8_t* p = &pixels[static_cast<std::size_t>(y) * pitch + x * 4];
                return std::vector<int>{p[2], p[1], p[0]};
            };
            // A corner is the bar's colour, and so is most of the caption's strip.
            const std::vector<int> bar = active ? std::vector<int>{10, 36, 106} : std::vector<int>{128, 128, 128};
            EXPECT_EQ(at(0, 0), bar) << scale << active;
            // Where the caption's coverage is full, the pixel is the text's colour.
            const std::vector<int> ink = active ? std::vector<int>{255, 255, 255} : std::vector<int>{212, 208, 200};
            int full = 0;
            for (int y = 0; y < caption.height; ++y)
                for (int x = 0; x < caption.width; ++x)
                    if (caption.coverage[y * caption.width + x] == 255) {
                        ++full;
                        EXPECT_EQ(at(6 * scale + x, y), ink) << scale << " " << x << "," << y;
                    }
            EXPECT_GT(full, 50 * scale) << "hardly any caption at scale " << scale;
        }
    }
    // Not the 1x caption enlarged: a hinted rendering at twice the size.
    EXPECT_NEAR(app::caption_image(2).width, 2 * app::caption_image(1).width, 0.1 * app::caption_image(1).width);
    const struct {
        int x;
        app::BarPart part;
    } parts[] = {{0, app::BarPart::Caption},   {300, app::BarPart::Caption}, {472, app::BarPart::Caption},
                 {474, app::BarPart::Minimise}, {490, app::BarPart::Minimise}, {494, app::BarPart::Close},
                 {500, app::BarPart::Close},    {515, app::BarPart::Close}};
    for (const auto& p : parts) EXPECT_EQ(app::bar_part(p.x), p.part) << p.x;
}

TEST(ShmFrames, BuffersAtEachScale) {
    const struct {
        int scale_120ths;
        app::Density density;
    } cases[] = {
        {120, {1, 1, 516, 386, false}},
        {240, {2, 2, 1032, 772, false}},
        // Above 2 the densest frames there are, which the compositor enlarges.
        {360, {2, 2, 1032, 772, false}},
        {300, {2, 2, 1032, 772, false}},
        // Fractional: resampled from the 2x set to the client area's size times the scale, rounded.
        {180, {2, 1, 774, 579, true}},
        {150, {2, 1, 645, 483, true}},  // 482.5 rounds up
        {90, {2, 1, 387, 290, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(app::density_for(c.scale_120ths), c.density) << c.scale_120ths;
    // The title bar's own buffers follow the same rules at its size.
    EXPECT_EQ(app::density_for(180, 516, 24), (app::Density{2, 1, 774, 36, true}));
    EXPECT_EQ(app::density_for(240, 516, 24), (app::Density{2, 2, 1032, 48, false}));
}

// Each density's buffer holds the whole client area: the sunken edge, and the
// frame where the display area lies (at a fractional scale, resampled from
// the 2x frame).
TEST(ShmFrames, ClientAreaAtEachDensity) {
    constexpr int kSlot = 5;
    app::FrameSource source{false};
    for (const int scale : {120, 240, 180, 150}) {
        const app::Density d = app::density_for(scale);
        const int pitch = d.width * 4;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * d.height);
        app::draw_client(kSlot, source, d, pixels.data(), pitch);
        const auto at = [&](int x, int y) { return &pixels[static_cast<std::size_t>(y) * pitch + x * 4]; };
        // Blue, green, red in memory: the outer shadow top left, the outer light top right.
        EXPECT_EQ(std::vector<int>(at(0, 0), at(0, 0) + 3), (std::vector<int>{128, 128, 128})) << scale;
        EXPECT_EQ(std::vector<int>(at(d.width - 1, 0), at(d.width - 1, 0) + 3), (std::vector<int>{255, 255, 255}))
            << scale;
        // The display area against the frame, pixel by pixel at a whole scale,
        // at the place each pixel's centre maps to otherwise.
        const anim::Frame frame = source.decode(kSlot, anim::PixelOrder::BGRX, d.frames);
        const double device_per_logical = static_cast<double>(d.width) / 516;
        long difference = 0, compared = 0;
        for (int y = 0; y < d.height; y += d.viewport ? 7 : 1)
            for (int x = 0; x < d.width; x += d.viewport ? 7 : 1) {
                const double lx = (x + 0.5) / device_per_logical - 2, ly = (y + 0.5) / device_per_logical - 2;
                // Off the frame, or at its edge where a filter mixes in the border.
                if (lx < 1 || ly < 1 || lx >= 511 || ly >= 383) continue;
                const int fx = static_cast<int>(lx * d.frames), fy = static_cast<int>(ly * d.frames);
                const std::uint8_t* want = &frame.pixels[static_cast<std::size_t>(fy) * frame.pitch() + fx * 4];
                for (int c = 0; c < 3; ++c) difference += std::abs(at(x, y)[c] - want[c]);
                compared += 3;
            }
        const double mean = static_cast<double>(difference) / compared;
        if (d.viewport)
            EXPECT_LT(mean, 2.0) << scale;  // a frame one pixel off is 2.5 and more
        else
            EXPECT_EQ(mean, 0.0) << scale;
        // At 1.5 the buffer's third row lies wholly in the inner edge, the
        // fourth wholly in the frame's top row: whatever the filter, no mix.
        if (scale == 180) {
            const int x = d.width / 2;
            EXPECT_EQ(std::vector<int>(at(x, 2), at(x, 2) + 3), (std::vector<int>{64, 64, 64}));
            EXPECT_NE(std::vector<int>(at(x, 3), at(x, 3) + 3), (std::vector<int>{64, 64, 64}));
        }
    }
}

}  // namespace
