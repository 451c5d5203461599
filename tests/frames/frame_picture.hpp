// Reading and measuring the stored frames: decode a frame with TurboJPEG and
// locate parts of the mechanism in it by colour.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace frames {

inline constexpr int kSlots = 18;
inline constexpr int kWidth = 512;
inline constexpr int kHeight = 384;

std::vector<std::uint8_t> readFile(const std::filesystem::path& path);
std::filesystem::path framePath(const std::filesystem::path& dir, int slot);

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        const auto i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

std::optional<Picture> decodeJpeg(const std::vector<std::uint8_t>& bytes, std::string& error);

// The picture at half the width and height, each pixel the mean of the 2x2
// it covers: what the 2x set's camera sees, at the 1x set's pitch.
Picture halfSize(const Picture& pic);

// Mean absolute difference of two pictures of one size, in levels, over all
// samples.
double meanDifference(const Picture& a, const Picture& b);

inline constexpr Rgb kBackground{0, 38, 83};

// Far enough from the background to be a part, not JPEG ringing around one.
bool isPart(Rgb c);

// Inclusive pixel box of everything that is not background.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;
};
Box mechanismBox(const Picture& pic);

// Colour classes of the parts the tests follow.
bool isPin(Rgb c);     // pale teal crank pin
bool isCopper(Rgb c);  // crank webs and shaft

struct Point {
    double x = 0, y = 0;
};

// Position, along a cylinder's on-screen axis (origin + t * dir, dir a unit
// vector pointing outward), of the piston's outer edge: the first olive
// pixel met when coming in from beyond the tube's open end. Only the empty
// tube lies outward of the crown, so the yoke behind the piston never
// shows up here. Median over lines parallel to the axis; nullopt if no
// line finds the piston.
std::optional<double> pistonEdge(const Picture& pic, Point origin, Point dir);

// Centroid and size of the largest connected patch of one colour class.
struct Blob {
    Point centre;
    int pixels = 0;
};
Blob blob(const Picture& pic, bool (*inClass)(Rgb));

}  // namespace frames
