/*
 * Decodes stored JPEG frames with TurboJPEG into 4-byte pixels in the requested byte order.
 * decode_frame sizes a Frame's buffer and hands it to decode_frame_into, which opens a decoder per
 * call, checks the header size, then decompresses. Every failure throws FrameError carrying
 * TurboJPEG's message.
 */
#include "anim/frames.h"

#include <turbojpeg.h>

#include <memory>

namespace anim {
namespace {

// Lets unique_ptr call tjDestroy, so each throw below still releases the decoder handle.
struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// Maps the surface's byte order to TurboJPEG's matching 4-byte format.
int tj_format(PixelOrder order) {
    switch (order) {
    case PixelOrder::RGBX:
        return TJPF_RGBX;
    case PixelOrder::BGRX:
        return TJPF_BGRX;
    case PixelOrder::XRGB:
        return TJPF_XRGB;
    case PixelOrder::XBGR:
        return TJPF_XBGR;
    }
    return TJPF_BGRX;
}

}  // namespace

void decode_frame_into(std::span<const std::uint8_t> jpeg, PixelOrder order, int scale, std::uint8_t* pixels,
                       int pitch) {
    TjHandle tj{tjInitDecompress()};
    if (!tj) throw FrameError{std::string{"cannot start the JPEG decoder: "} + tjGetErrorStr2(nullptr)};

    // TurboJPEG takes a non-const pointer but does not write through it.
    auto* data = const_cast<unsigned char*>(jpeg.data());
    const auto size = static_cast<unsigned long>(jpeg.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data, size, &width, &height, &subsampling, &colorspace) != 0)
        throw FrameError{std::string{"not a JPEG picture: "} + tjGetErrorStr2(tj.get())};
    // For example, scale 2 expects exactly 1024 x 768; any other size is refused before decoding.
    const int want_width = kFrameWidth * scale, want_height = kFrameHeight * scale;
    if (width != want_width || height != want_height)
        throw FrameError{"picture is " + std::to_string(width) + " x " + std::to_string(height) + ", not " +
                         std::to_string(want_width) + " x " + std::to_string(want_height)};
    // Warnings count as failures too: they mean damaged data that the decoder patched over.
    if (tjDecompress2(tj.get(), data, size, pixels, width, pitch, height, tj_format(order), TJFLAG_STOPONWARNING) != 0)
        throw FrameError{std::string{"corrupt JPEG data: "} + tjGetErrorStr2(tj.get())};
}

Frame decode_frame(std::span<const std::uint8_t> jpeg, PixelOrder order, int scale) {
    // The slot stays -1 here. Rows are packed: at scale 1 the pitch is 512 * 4 = 2048 bytes, so
    // the buffer is 2048 * 384 bytes.
    Frame frame{order, kFrameWidth * scale, kFrameHeight * scale, {}};
    frame.pixels.resize(static_cast<std::size_t>(frame.pitch()) * frame.height);
    decode_frame_into(jpeg, order, scale, frame.pixels.data(), frame.pitch());
    return frame;
}

}  // namespace anim
