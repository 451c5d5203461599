#include "app/wayland/shm_frames.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/pixels/pixels.h"
#include "control/layout.h"

namespace app {
namespace {

using control::kClientHeight;
using control::kClientWidth;

std::runtime_error failure(const std::string& what) { return std::runtime_error{what + ": " + std::strerror(errno)}; }

}  // namespace

Density density_for(int scale_120ths) {
    if (scale_120ths % kWholeScale == 0 || scale_120ths > 2 * kWholeScale) {
        const int n = std::clamp(scale_120ths / kWholeScale, 1, 2);
        return {n, n, kClientWidth * n, kClientHeight * n, false};
    }
    const double s = static_cast<double>(scale_120ths) / kWholeScale;
    return {2, 1, static_cast<int>(std::lround(kClientWidth * s)), static_cast<int>(std::lround(kClientHeight * s)),
            true};
}

ShmFrames::ShmFrames(wl_shm* shm, const Density& density)
    : density_{density},
      size_{static_cast<std::size_t>(pitch()) * density.height * anim::kFrameCount},
      // Tiles of 16 logical pixels, more or less, at any density.
      damage_{16 * ((density.width + control::kClientWidth - 1) / control::kClientWidth)} {
    const int fd = memfd_create("shortstroke-frames", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) throw failure("cannot make shared memory for the frames");
    // The compositor maps the same memory: it must never shrink under it.
    if (ftruncate(fd, static_cast<off_t>(size_)) != 0) {
        close(fd);
        throw failure("cannot size shared memory for the frames");
    }
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL);
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        throw failure("cannot map shared memory for the frames");
    }
    memory_ = static_cast<std::uint8_t*>(memory);
    pool_ = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size_));
    close(fd);  // the pool holds it
}

ShmFrames::~ShmFrames() {
    for (wl_buffer* b : buffers_)
        if (b != nullptr) wl_buffer_destroy(b);
    if (pool_ != nullptr) wl_shm_pool_destroy(pool_);
    if (memory_ != nullptr) munmap(memory_, size_);
}

std::uint8_t* ShmFrames::pixels(int slot) const {
    return memory_ + static_cast<std::size_t>(slot) * pitch() * density_.height;
}

void draw_client(int slot, FrameSource& source, const Density& density, std::uint8_t* pixels, int pitch) {
    if (!density.viewport) {
        // Straight into the buffer: the border, then the frame decoded where it shows.
        draw_client_border(pixels, pitch, density.frames);
        source.decode_into(slot, anim::PixelOrder::BGRX, density.frames, display_area(pixels, pitch, density.frames),
                           pitch);
        return;
    }
    // The whole client area at scale 2, then made the buffer's size.
    const Density twice = density_for(2 * kWholeScale);
    const int twice_pitch = twice.width * 4;
    std::vector<std::uint8_t> whole(static_cast<std::size_t>(twice_pitch) * twice.height);
    draw_client(slot, source, twice, whole.data(), twice_pitch);
    resample(whole.data(), twice.width, twice.height, twice_pitch, pixels, density.width, density.height, pitch);
}

void ShmFrames::make(int slot, FrameSource& source) {
    if (made(slot)) return;
    std::uint8_t* out = pixels(slot);
    draw_client(slot, source, density_, out, pitch());
    damage_.add(slot, out, density_.width, density_.height, pitch());
    buffers_[slot] = wl_shm_pool_create_buffer(pool_, static_cast<std::int32_t>(out - memory_), density_.width,
                                               density_.height, pitch(), WL_SHM_FORMAT_XRGB8888);
}

}  // namespace app
