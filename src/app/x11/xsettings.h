#pragma once
// The desktop's settings as an XSETTINGS manager publishes them (GNOME, KDE
// and Xfce run one): a property of the manager's window, read here as bytes.
// Plain C++, so that damaged properties can be tried without a server.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace app {

// The integer setting `name` ("Net/DoubleClickTime") in the property's bytes;
// nullopt where it is absent, of another type, or the bytes are damaged.
std::optional<std::int32_t> xsettings_integer(std::span<const std::uint8_t> property, std::string_view name);

}  // namespace app
