#include "app/x11/xsettings.h"

namespace app {
namespace {

// Reads the property front to back, in the byte order it names, and refuses
// to read past its end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_{bytes} {}

    bool good() const { return good_; }
    void set_big_endian(bool big) { big_ = big; }

    std::uint32_t number(std::size_t size) {
        if (!take(size)) return 0;
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t byte = bytes_[at_ - size + i];
            v |= static_cast<std::uint32_t>(byte) << (8 * (big_ ? size - 1 - i : i));
        }
        return v;
    }
    std::string_view text(std::size_t size) {
        if (!take(size)) return {};
        return {reinterpret_cast<const char*>(bytes_.data() + at_ - size), size};
    }
    void skip(std::size_t size) { take(size); }
    // Skips the padding after `size` bytes, to the next multiple of four.
    void pad(std::size_t size) { take((4 - size % 4) % 4); }

private:
    bool take(std::size_t size) {
        if (!good_ || size > bytes_.size() - at_) return good_ = false;
        at_ += size;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool big_ = false;
    bool good_ = true;
};

enum : std::uint8_t { kInteger = 0, kString = 1, kColour = 2 };

}  // namespace

std::optional<std::int32_t> xsettings_integer(std::span<const std::uint8_t> property, std::string_view name) {
    Reader r{property};
    r.set_big_endian(r.number(1) != 0);
    r.skip(3);  // the rest of the first word
    r.skip(4);  // serial
    const std::uint32_t count = r.number(4);
    for (std::uint32_t i = 0; i < count && r.good(); ++i) {
        const std::uint32_t type = r.number(1);
        r.skip(1);
        const std::uint32_t length = r.number(2);
        const std::string_view setting = r.text(length);
        r.pad(length);
        r.skip(4);  // last change serial
        switch (type) {
        case kInteger: {
            const auto value = static_cast<std::int32_t>(r.number(4));
            if (r.good() && setting == name) return value;
            break;
        }
        case kString: {
            const std::uint32_t size = r.number(4);
            r.skip(size);
            r.pad(size);
            break;
        }
        case kColour:
            r.skip(8);
            break;
        default:
            return std::nullopt;  // nothing after an unknown type can be read
        }
    }
    return std::nullopt;
}

}  // namespace app
