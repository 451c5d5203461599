// The X11 window's pure parts: the desktop's settings read from an XSETTINGS
// property, damaged ones included.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/x11/xsettings.h"

namespace {

// An XSETTINGS property, built as a manager writes it.
class Settings {
public:
    // The header is 12 bytes: a byte-order byte (1 big-endian, 0 little), three pad bytes, a
    // 4-byte serial and a 4-byte count at offset 8.
    explicit Settings(bool big_endian = false) : big_{big_endian} {
        bytes_ = {static_cast<std::uint8_t>(big_ ? 1 : 0), 0, 0, 0};
        number(7, 4);  // serial
        number(0, 4);  // the count, set as settings are added
    }
    // Type 0; a negative value keeps its two's-complement bits through the cast to unsigned.
    Settings& integer(const std::string& name, std::int32_t value) {
        head(0, name);
        number(static_cast<std::uint32_t>(value), 4);
        return counted();
    }
    // Type 1: a 4-byte length, then the characters padded to a multiple of 4.
    Settings& text(const std::string& name, const std::string& value) {
        head(1, name);
        number(static_cast<std::uint32_t>(value.size()), 4);
        padded(value);
        return counted();
    }
    // Type 2: four 2-byte channels, all 0x1234, so 8 bytes of value.
    Settings& colour(const std::string& name) {
        head(2, name);
        for (int i = 0; i < 4; ++i) number(0x1234, 2);
        return counted();
    }
    std::vector<std::uint8_t> bytes() const { return bytes_; }

private:
    // Writes the low `size` bytes of v, least significant first unless big-endian: 0x1234 in 2
    // bytes is 34 12 little-endian, 12 34 big-endian.
    void number(std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i)
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * (big_ ? size - 1 - i : i))));
    }
    // Pads the whole buffer to a multiple of 4, which pads just the string because every field
    // written before it leaves the length a multiple of 4.
    void padded(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    }
    // Each setting opens with its type, an unused byte, a 2-byte name length, the padded name and
    // a 4-byte serial.
    void head(std::uint8_t type, const std::string& name) {
        bytes_.push_back(type);
        bytes_.push_back(0);
        number(static_cast<std::uint32_t>(name.size()), 2);
        padded(name);
        number(3, 4);  // last change serial
    }
    // Rewrites the count at bytes 8 to 11 after each setting, so bytes() is a complete property at
    // any point in a chain.
    Settings& counted() {
        ++count_;
        for (int i = 0; i < 4; ++i) bytes_[8 + i] = static_cast<std::uint8_t>(count_ >> (8 * (big_ ? 3 - i : i)));
        return *this;
    }

    bool big_;
    // Mirrors the count field in bytes_.
    std::uint32_t count_ = 0;
    std::vector<std::uint8_t> bytes_;
};

constexpr const char* kName = "Net/DoubleClickTime";

TEST(XSettings, FindsTheIntegerAmongOthers) {
    const std::vector<std::uint8_t> typical = Settings{}
                                                  .text("Net/ThemeName", "Adwaita")
                                                  .colour("Gtk/Colour")
                                                  .integer("Net/DoubleClickDistance", 5)
                                                  .integer(kName, 400)
                                                  .integer("Xft/DPI", 98304)
                                                  .bytes();
    const struct {
        const char* what;
        std::vector<std::uint8_t> property;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"among strings, colours and integers", typical, 400},
        {"big-endian", Settings{true}.text("Net/IconThemeName", "x").integer(kName, 250).bytes(), 250},
        {"absent", Settings{}.integer("Net/DoubleClickDistance", 5).bytes(), std::nullopt},
        {"a string of that name", Settings{}.text(kName, "400").bytes(), std::nullopt},
        {"no settings", Settings{}.bytes(), std::nullopt},
        {"empty", {}, std::nullopt},
        {"cut in the value",
         [&] {
             // "Xft/DPI" ends the property in 20 bytes (4 head, 8 padded name, 4 serial, 4 value),
             // so dropping 22 also takes the last 2 bytes of the wanted value.
             auto b = typical;
             b.resize(b.size() - 22);
             return b;
         }(),
         std::nullopt},
        {"cut in the header", {0, 0, 0}, std::nullopt},
    };
    // Every malformed or mismatched property must give no value rather than a partial one.
    for (const auto& c : cases) EXPECT_EQ(app::xsettings_integer(c.property, kName), c.value) << c.what;
}

TEST(XSettings, DamagedLengthsNeverReadPastTheEnd) {
    // Every byte of a property set to every value that can mislead a reader: a
    // huge name or string length, an unknown type, a huge count.
    const std::vector<std::uint8_t> good = Settings{}.text("a", "bc").integer(kName, 300).bytes();
    // Four values at each byte offset, 4 × good.size() properties in all.
    for (std::size_t at = 0; at < good.size(); ++at)
        for (const std::uint8_t value : {0x00, 0x03, 0x7f, 0xff}) {
            // A fresh copy each time, so exactly one byte is damaged per call.
            std::vector<std::uint8_t> bad = good;
            bad[at] = value;
            // The sanitizer build (scripts/test) catches a read past the end.
            [[maybe_unused]] const auto result = app::xsettings_integer(bad, kName);
        }
}

}  // namespace
