#include "app/pixels/pixels.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace app {
namespace {

constexpr int kChannels = 4;

// Lengths on one axis are whole numbers of a unit that both pixel sizes are
// multiples of: with the ratio src:dst in lowest terms s:d, a source pixel is
// d units long and a destination pixel s. A destination pixel's footprint
// then covers whole numbers of units of each source pixel, its weights are
// those numbers, and they sum to s. No weight is rounded.
struct Footprints {
    int taps = 0;                        // the most source pixels a footprint covers
    std::int64_t length = 0;             // s: a footprint's length in units, its weights' sum
    std::vector<int> first;              // per destination pixel: the source pixel of its first tap
    std::vector<std::uint32_t> weights;  // `taps` per destination pixel: units covered, 0 for padding
};

// Every footprint gets `taps` taps, those narrower padded with zero weights
// and moved back where they would run past the last source pixel, so that
// no tap reads outside the source.
Footprints footprints(int src, int dst) {
    const std::int64_t g = std::gcd(src, dst), s = src / g, d = dst / g;
    const auto covered = [&](std::int64_t i) {  // the source pixels [from, to) under destination pixel i
        return std::pair{i * s / d, ((i + 1) * s + d - 1) / d};
    };
    Footprints f;
    f.length = s;
    for (std::int64_t i = 0; i < dst; ++i) {
        const auto [from, to] = covered(i);
        f.taps = std::max(f.taps, static_cast<int>(to - from));
    }
    f.first.resize(static_cast<std::size_t>(dst));
    f.weights.assign(static_cast<std::size_t>(dst) * f.taps, 0);
    for (std::int64_t i = 0; i < dst; ++i) {
        const auto [from, to] = covered(i);
        const std::int64_t first = std::min(from, src - std::int64_t{f.taps});
        f.first[static_cast<std::size_t>(i)] = static_cast<int>(first);
        for (std::int64_t j = from; j < to; ++j)
            f.weights[static_cast<std::size_t>(i * f.taps + j - first)] = static_cast<std::uint32_t>(
                std::min((i + 1) * s, (j + 1) * d) - std::max(i * s, j * d));
    }
    return f;
}

// A sum of weighted channel values divided by the footprint's area (its two
// lengths' product), rounded to the nearest whole value, halves up. Where the
// area allows, by a multiplication with its reciprocal in fixed point: for a
// sum up to 255 x area that is exact while 2^kBits > 510 x area^2, an area
// below about 8 million (in lowest terms; for the ratios of a window's scale
// a few dozen). Beyond, a division.
class AreaMean {
public:
    explicit AreaMean(std::uint64_t area)
        : area_{area}, reciprocal_{area * area < kMaxFastArea2 ? ((std::uint64_t{1} << kBits) + area - 1) / area : 0} {}
    std::uint8_t operator()(std::uint64_t sum) const {
        if (reciprocal_ != 0)
            return static_cast<std::uint8_t>((sum * reciprocal_ + (std::uint64_t{1} << (kBits - 1))) >> kBits);
        return static_cast<std::uint8_t>((2 * sum + area_) / (2 * area_));
    }

private:
    static constexpr int kBits = 55;  // the product stays below 2^63
    static constexpr std::uint64_t kMaxFastArea2 = (std::uint64_t{1} << kBits) / 510;
    std::uint64_t area_, reciprocal_;
};

// The two passes for one destination row, each with the footprint's width
// known to the compiler where it is small (as it is for every ratio from 1/4
// up to 2): it then unrolls the taps, and vectorises the pass down.

// Down: the source rows under the destination row summed into one, each
// value weighted by the units of its row covered. At most 255 x the
// footprint's length, which fits 32 bits for a source up to 16 million rows.
template <int kTaps>
struct DownRow {
    static void run(const std::uint8_t* const* rows, const std::uint32_t* weights, int taps, std::size_t values,
                    std::uint32_t* sums) {
        if constexpr (kTaps != 0) taps = kTaps;
        for (std::size_t v = 0; v < values; ++v) {
            std::uint32_t sum = 0;
            for (int k = 0; k < taps; ++k) sum += weights[k] * rows[k][v];
            sums[v] = sum;
        }
    }
};

// Across: each destination pixel from the summed row's pixels under it.
template <int kTaps>
struct AcrossRow {
    static void run(const std::uint32_t* sums, const int* first, const std::uint32_t* weights, int taps,
                    const AreaMean& mean, std::uint8_t* out, int width) {
        if constexpr (kTaps != 0) taps = kTaps;
        for (int x = 0; x < width; ++x, out += kChannels, weights += taps) {
            const std::uint32_t* in = sums + static_cast<std::ptrdiff_t>(first[x]) * kChannels;
            std::uint64_t area_sums[kChannels] = {};
            for (int k = 0; k < taps; ++k, in += kChannels)
                for (int c = 0; c < kChannels; ++c) area_sums[c] += std::uint64_t{weights[k]} * in[c];
            for (int c = 0; c < kChannels; ++c) out[c] = mean(area_sums[c]);
        }
    }
};

// The pass for a footprint of `taps`: Pass<taps> where it is small, else Pass<0> (any width).
template <template <int> class Pass>
auto for_taps(int taps) {
    switch (taps) {
    case 1:
        return &Pass<1>::run;
    case 2:
        return &Pass<2>::run;
    case 3:
        return &Pass<3>::run;
    case 4:
        return &Pass<4>::run;
    default:
        return &Pass<0>::run;
    }
}

}  // namespace

void resample(const std::uint8_t* src, int src_w, int src_h, int src_pitch, std::uint8_t* dst, int dst_w, int dst_h,
              int dst_pitch) {
    if (src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0) return;
    const Footprints across = footprints(src_w, dst_w);
    const Footprints down = footprints(src_h, dst_h);
    const AreaMean mean{static_cast<std::uint64_t>(across.length * down.length)};
    const std::size_t row_values = static_cast<std::size_t>(src_w) * kChannels;
    std::vector<std::uint32_t> sums(row_values);
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(down.taps));
    const auto down_pass = for_taps<DownRow>(down.taps);
    const auto across_pass = for_taps<AcrossRow>(across.taps);
    for (int y = 0; y < dst_h; ++y) {
        const auto at = static_cast<std::size_t>(y);
        for (int k = 0; k < down.taps; ++k)
            rows[static_cast<std::size_t>(k)] = src + static_cast<std::ptrdiff_t>(down.first[at] + k) * src_pitch;
        down_pass(rows.data(), &down.weights[at * down.taps], down.taps, row_values, sums.data());
        across_pass(sums.data(), across.first.data(), across.weights.data(), across.taps, mean,
                    dst + static_cast<std::ptrdiff_t>(y) * dst_pitch, dst_w);
    }
}

}  // namespace app
