#pragma once
// The caption as pixels, rendered by the build (tools/caption) so that the
// title bar is drawn without a font library.

namespace app {

struct CaptionImage {
    int width = 0, height = 0;     // device pixels; as high as the title bar at its scale
    const unsigned char* coverage;  // 0..255 a pixel, rows packed, top row first
};

// The caption rendered for `scale` device pixels to a logical one: 1, else 2.
const CaptionImage& caption_image(int scale);

}  // namespace app
