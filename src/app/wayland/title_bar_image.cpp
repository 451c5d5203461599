#include "app/wayland/title_bar_image.h"

#include <algorithm>

#include "app/wayland/caption.h"

namespace app {
namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

struct Rect {
    int x, y, w, h;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// The buttons, square, the height of the bar less a margin, at its right end.
constexpr int kButton = 18;
constexpr int kMargin = (kTitleBarHeight - kButton) / 2;
constexpr Rect kClose{kTitleBarWidth - kMargin - kButton, kMargin, kButton, kButton};
constexpr Rect kMinimise{kClose.x - 2 - kButton, kMargin, kButton, kButton};
constexpr int kCaptionX = 6;

// The colours of the client area's face and edge, so that bar and window match.
constexpr Rgb kFace{212, 208, 200}, kLight{255, 255, 255}, kShadow{128, 128, 128}, kDark{64, 64, 64},
    kBlack{0, 0, 0};
constexpr Rgb kActiveBar{10, 36, 106}, kInactiveBar{128, 128, 128};

class Canvas {
public:
    Canvas(std::uint8_t* pixels, int pitch, int scale) : pixels_{pixels}, pitch_{pitch}, scale_{scale} {}

    // A rectangle in logical pixels.
    void fill(Rect r, Rgb c) const {
        for (int y = r.y * scale_; y < (r.y + r.h) * scale_; ++y)
            for (int x = r.x * scale_; x < (r.x + r.w) * scale_; ++x) put(x, y, c, 255);
    }

    // The caption's coverage from logical x = `left`, in `ink` over what is there, cut at `right`.
    void caption(int left, int right, Rgb ink) const {
        const CaptionImage& image = caption_image(scale_);
        const int width = std::min(image.width, (right - left) * scale_);
        const int height = std::min(image.height, kTitleBarHeight * scale_);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (const int a = image.coverage[y * image.width + x]; a > 0) put(left * scale_ + x, y, ink, a);
    }

private:
    void put(int x, int y, Rgb c, int alpha) const {
        std::uint8_t* p = pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_ + x * 4;
        const auto mix = [alpha](std::uint8_t under, std::uint8_t over) {
            return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
        };
        p[0] = mix(p[0], c.b);
        p[1] = mix(p[1], c.g);
        p[2] = mix(p[2], c.r);
        p[3] = 255;
    }

    std::uint8_t* pixels_;
    int pitch_;
    int scale_;
};

// A raised button: light above and left, shadow below and right, as the
// client area's edge is sunken.
void draw_button(const Canvas& canvas, Rect r) {
    canvas.fill(r, kDark);
    canvas.fill({r.x, r.y, r.w - 1, r.h - 1}, kLight);
    canvas.fill({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, kShadow);
    canvas.fill({r.x + 1, r.y + 1, r.w - 3, r.h - 3}, kFace);
}

}  // namespace

BarPart bar_part(int x) {
    if (x >= kClose.x - 1) return BarPart::Close;
    if (x >= kMinimise.x - 1) return BarPart::Minimise;
    return BarPart::Caption;
}

void draw_title_bar(std::uint8_t* pixels, int pitch, int scale, bool active) {
    const Canvas canvas{pixels, pitch, scale};
    canvas.fill({0, 0, kTitleBarWidth, kTitleBarHeight}, active ? kActiveBar : kInactiveBar);
    canvas.caption(kCaptionX, kMinimise.x - kCaptionX, active ? kLight : kFace);
    draw_button(canvas, kMinimise);
    draw_button(canvas, kClose);
    const Rgb glyph = active ? kBlack : kShadow;
    // Minimise: a short thick line near the button's foot.
    canvas.fill({kMinimise.x + 5, kMinimise.y + 11, 6, 2}, glyph);
    // Close: a cross of two strokes two pixels thick, 8 pixels square.
    const int cx = kClose.x + 4, cy = kClose.y + 4;
    for (int i = 0; i < 8; ++i) {
        canvas.fill({cx + i, cy + i, 2, 1}, glyph);
        canvas.fill({cx + 6 - i, cy + i, 2, 1}, glyph);
    }
}

}  // namespace app
