// What the frames cost at a fractional output scale: the 18 client images
// at 2x (1032 x 772) made 774 x 579 (scale 1.5) with app::resample, once each
// as at start-up, on one core. Reports the whole set's time over several
// rounds (each round on fresh destination buffers, as the program's are):
// the CPU time this thread spent, which other work on a shared machine does
// not inflate as it does the wall-clock time, given too.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/pixels/pixels.h"

namespace {

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    constexpr int kFrames = 18, kSrcW = 1032, kSrcH = 772, kDstW = 774, kDstH = 579;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    // Pictures of their own each, not one read 18 times from the cache.
    std::vector<std::vector<std::uint8_t>> sources(kFrames);
    std::uint32_t seed = 1;
    for (auto& s : sources) {
        s.resize(std::size_t{kSrcW} * kSrcH * 4);
        for (auto& b : s) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(seed >> 24);
        }
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> wall, cpu;
    unsigned checksum = 0;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::vector<std::uint8_t>> frames(kFrames);
        const auto start = Clock::now();
        const double cpu_start = thread_cpu_ms();
        for (int f = 0; f < kFrames; ++f) {
            frames[f].resize(std::size_t{kDstW} * kDstH * 4);
            app::resample(sources[f].data(), kSrcW, kSrcH, kSrcW * 4, frames[f].data(), kDstW, kDstH, kDstW * 4);
        }
        cpu.push_back(thread_cpu_ms() - cpu_start);
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        for (const auto& f : frames) checksum += f[f.size() / 2];
    }
    const double cpu_median = median(cpu);
    std::printf(
        "resample %dx%d -> %dx%d, %d frames: cpu_median_ms=%.1f cpu_min_ms=%.1f per_frame_cpu_median_ms=%.2f "
        "wall_median_ms=%.1f rounds=%d (checksum %u)\n",
        kSrcW, kSrcH, kDstW, kDstH, kFrames, cpu_median, *std::min_element(cpu.begin(), cpu.end()),
        cpu_median / kFrames, median(wall), rounds, checksum);
}
