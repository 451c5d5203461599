#include "app/x11/window.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/environment.h"
#include "app/icon.h"
#include "app/scale.h"
#include "app/startup_trace.h"
#include "app/x11/x11.h"
#include "app/x11/xsettings.h"
#include "control/layout.h"

namespace app {
namespace {

using control::kCaption;
using control::kClientHeight;
using control::kClientWidth;

constexpr int kDefaultHz = 60;

// WM_SIZE_HINTS and WM_HINTS as ICCCM lays them out.
enum : std::uint32_t { kUserPosition = 1, kProgramPosition = 4, kMinSize = 16, kMaxSize = 32 };
enum : std::uint32_t { kInputHint = 1, kStateHint = 2, kNormalState = 1 };

template <class T>
struct Freed {
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freed<T>>;

// Ends the program with a failure: one line, status 1.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error{what}; }

// The program's icon as _NET_WM_ICON wants it: width, height, then one ARGB value a pixel.
std::vector<std::uint32_t> icon_property() {
    std::vector<std::uint32_t> icon{static_cast<std::uint32_t>(icon_data::width),
                                    static_cast<std::uint32_t>(icon_data::height)};
    for (int i = 0; i < icon_data::width * icon_data::height; ++i) {
        const unsigned char* p = &icon_data::rgba[i * 4];
        icon.push_back(std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
    return icon;
}

// The screen's visual the frames are shown on: TrueColor, 24 bits deep where
// the screen offers that, else its deepest; DirectColor (whose colour map the
// window then fills with a ramp) where there is no TrueColor at all.
struct VisualChoice {
    const xcb_visualtype_t* visual = nullptr;
    std::uint8_t depth = 0;
};
VisualChoice choose_visual(const xcb_screen_t& screen) {
    // Higher is better: TrueColor over DirectColor, 24 bits over any other
    // depth, then deeper, then the root's own (no colour map of its own needed).
    const auto rank = [&](const xcb_visualtype_t& v, std::uint8_t depth) {
        return (v._class == XCB_VISUAL_CLASS_TRUE_COLOR ? 1 << 20 : 0) + (depth == 24 ? 1 << 10 : depth * 2) +
               (v.visual_id == screen.root_visual ? 1 : 0);
    };
    VisualChoice best;
    int best_rank = -1;
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR && v.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR)
                continue;
            if (const int r = rank(*v.data, d.data->depth); r > best_rank) {
                best_rank = r;
                best = {v.data, d.data->depth};
            }
        }
    return best;
}

// "depth 8, PseudoColor": the root visual as a person would name it.
std::string describe_root_visual(const xcb_screen_t& screen) {
    static const char* const kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                           "PseudoColor", "TrueColor", "DirectColor"};
    for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen.root_visual)
                return "depth " + std::to_string(d.data->depth) + ", " +
                       (v.data->_class < 6 ? kClasses[v.data->_class] : "unknown class");
    return "depth " + std::to_string(screen.root_depth);
}

int bits_per_pixel(const xcb_setup_t& setup, std::uint8_t depth) {
    for (auto f = xcb_setup_pixmap_formats_iterator(&setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data->bits_per_pixel;
    return 0;
}

// The pointer button as the display area counts them (left 1, middle 2,
// right 3, the side buttons 4 and 5); nullopt for the wheel's, which click nothing.
std::optional<int> area_button(xcb_button_t button) {
    switch (button) {
    case 1:
    case 2:
    case 3:
        return button;
    case 8:
        return 4;
    case 9:
        return 5;
    default:
        return std::nullopt;
    }
}

// A pointer event as the display area takes it, in logical pixels at
// `scale`; Other for any other event and the wheel's buttons. Motion and
// button events alike carry the time, root and event positions in the same
// places.
control::PointerEvent pointer_event(const xcb_generic_event_t& event, int scale) {
    using Kind = control::PointerEvent::Kind;
    const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
    const int x = to_logical(e.event_x, scale), y = to_logical(e.event_y, scale);
    switch (event.response_type & 0x7f) {
    case XCB_MOTION_NOTIFY:
        return {Kind::Motion, x, y, 0};
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        if (const auto button = area_button(e.detail))
            return {(event.response_type & 0x7f) == XCB_BUTTON_PRESS ? Kind::Press : Kind::Release, x, y, *button};
        return {};
    default:
        return {};
    }
}

// The Xft.dpi resource as desktops set it (xrdb), from the root window's resources.
std::optional<std::string> xft_dpi(std::string_view resources) {
    constexpr std::string_view kName = "Xft.dpi:";
    for (std::size_t at = 0; at < resources.size();) {
        std::size_t end = resources.find('\n', at);
        if (end == std::string_view::npos) end = resources.size();
        std::string_view line = resources.substr(at, end - at);
        if (line.substr(0, kName.size()) == kName) {
            line.remove_prefix(kName.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            return std::string{line};
        }
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

X11Window::X11Window(anim::AnimState& state) : input_{state} {
    const char* name = env("DISPLAY");
    display_name_ = name != nullptr ? name : "";
    connection_.reset(xcb_connect(nullptr, &screen_number_));
    if (xcb_connection_has_error(connection_.get()))
        throw std::runtime_error{"cannot open the display " + display_name_};
    const xcb_setup_t* setup = xcb_get_setup(connection());
    auto screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number_ && screens.rem; ++i) xcb_screen_next(&screens);
    screen_ = screens.data;
    mark_startup("video");

    // Every question at once, then the answers: one round trip. The settings
    // manager's selection is the screen's own.
    const std::string settings_selection = "_XSETTINGS_S" + std::to_string(screen_number_);
    const std::string_view atom_names[] = {
        "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME",         "UTF8_STRING",      "_NET_WM_PID",
        "_NET_WM_ICON", "_NET_WM_STATE",    "_NET_WM_STATE_HIDDEN", settings_selection, "_XSETTINGS_SETTINGS"};
    xcb_atom_t* const atom_fields[] = {&atoms_.protocols,    &atoms_.delete_window,       &atoms_.net_wm_name,
                                       &atoms_.utf8_string,  &atoms_.net_wm_pid,          &atoms_.net_wm_icon,
                                       &atoms_.net_wm_state, &atoms_.net_wm_state_hidden, &atoms_.settings_manager,
                                       &atoms_.settings};
    static_assert(std::size(atom_names) == std::size(atom_fields));
    xcb_intern_atom_cookie_t atom_cookies[std::size(atom_names)];
    for (std::size_t i = 0; i < std::size(atom_names); ++i)
        atom_cookies[i] = xcb_intern_atom(connection(), 0, static_cast<std::uint16_t>(atom_names[i].size()),
                                          atom_names[i].data());
    const xcb_get_property_cookie_t resources_cookie = xcb_get_property(
        connection(), 0, screen_->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 64 * 1024);
    for (std::size_t i = 0; i < std::size(atom_names); ++i) {
        Reply<xcb_intern_atom_reply_t> reply{xcb_intern_atom_reply(connection(), atom_cookies[i], nullptr)};
        *atom_fields[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    Reply<xcb_get_property_reply_t> resources{xcb_get_property_reply(connection(), resources_cookie, nullptr)};
    check_connection();
    scale_ = desktop_scale([&]() -> std::optional<std::string> {
        if (!resources) return std::nullopt;
        return xft_dpi({static_cast<const char*>(xcb_get_property_value(resources.get())),
                        static_cast<std::size_t>(xcb_get_property_value_length(resources.get()))});
    });

    const xcb_colormap_t colormap = choose_visual_and_colormap();
    create_window(colormap);
    describe_window();

    // Copies from pixmaps never need redrawing: no report that they do.
    gc_ = xcb_generate_id(connection());
    const std::uint32_t gc_values[] = {0};
    xcb_create_gc(connection(), gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, gc_values);
    mark_startup("window");
}

xcb_colormap_t X11Window::choose_visual_and_colormap() {
    const VisualChoice chosen = choose_visual(*screen_);
    const int bpp = chosen.visual != nullptr ? bits_per_pixel(*xcb_get_setup(connection()), chosen.depth) : 0;
    if (bpp != 16 && bpp != 32)
        throw std::runtime_error{"cannot show the frames' colours on the display " + display_name_ + " (" +
                                 describe_root_visual(*screen_) + ")"};
    visual_ = chosen.visual->visual_id;
    depth_ = chosen.depth;
    format_ = {bpp, chosen.visual->red_mask, chosen.visual->green_mask, chosen.visual->blue_mask,
               xcb_get_setup(connection())->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST};

    // A visual other than the root's needs a colour map of its own; a
    // DirectColor one, a ramp in it that makes it show colours as TrueColor does.
    xcb_colormap_t colormap = screen_->default_colormap;
    if (visual_ != screen_->root_visual) {
        colormap = xcb_generate_id(connection());
        const bool direct = chosen.visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
        xcb_create_colormap(connection(), direct ? XCB_COLORMAP_ALLOC_ALL : XCB_COLORMAP_ALLOC_NONE, colormap,
                            screen_->root, visual_);
        if (direct) {
            std::vector<xcb_coloritem_t> ramp;
            const int entries = chosen.visual->colormap_entries;
            const auto at = [](std::uint32_t mask, int i) { return mask == 0 ? 0u : (i * (mask & -mask)) & mask; };
            for (int i = 0; i < entries; ++i) {
                const auto level = static_cast<std::uint16_t>(entries > 1 ? i * 65535 / (entries - 1) : 0);
                ramp.push_back({at(chosen.visual->red_mask, i) | at(chosen.visual->green_mask, i) |
                                    at(chosen.visual->blue_mask, i),
                                level, level, level, XCB_COLOR_FLAG_RED | XCB_COLOR_FLAG_GREEN | XCB_COLOR_FLAG_BLUE,
                                0});
            }
            xcb_store_colors(connection(), colormap, static_cast<std::uint32_t>(ramp.size()), ramp.data());
        }
    }
    return colormap;
}

void X11Window::create_window(xcb_colormap_t colormap) {
    width_ = kClientWidth * scale_;
    height_ = kClientHeight * scale_;
    // Where it fits, the window manager places it (with none, it opens in the
    // screen's middle); on a screen too small for it, its top-left corner
    // (caption and frame) goes on screen.
    placed_ = screen_->width_in_pixels < width_ || screen_->height_in_pixels < height_;
    const auto x = static_cast<std::int16_t>(placed_ ? 0 : (screen_->width_in_pixels - width_) / 2);
    const auto y = static_cast<std::int16_t>(placed_ ? 0 : (screen_->height_in_pixels - height_) / 2);
    window_ = xcb_generate_id(connection());
    // No background: the frames cover the client area, and a clear before
    // each exposure's redraw would only flicker.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0,
                                    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                        XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_VISIBILITY_CHANGE |
                                        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE,
                                    colormap};
    xcb_create_window(connection(), depth_, window_, screen_->root, x, y, static_cast<std::uint16_t>(width_),
                      static_cast<std::uint16_t>(height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
}

void X11Window::describe_window() {
    const auto set = [&](xcb_atom_t property, xcb_atom_t type, std::uint8_t format, std::size_t count,
                         const void* data) {
        xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window_, property, type, format,
                            static_cast<std::uint32_t>(count), data);
    };
    const std::string_view caption{kCaption};
    set(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, caption.size(), caption.data());
    set(atoms_.net_wm_name, atoms_.utf8_string, 8, caption.size(), caption.data());
    constexpr std::string_view kClass{"shortstroke\0shortstroke\0", 24};
    set(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, kClass.size(), kClass.data());
    // The size is fixed: both bounds are the client size.
    std::uint32_t size_hints[18] = {};
    size_hints[0] = kMinSize | kMaxSize | (placed_ ? kUserPosition | kProgramPosition : 0);
    size_hints[5] = size_hints[7] = static_cast<std::uint32_t>(width_);
    size_hints[6] = size_hints[8] = static_cast<std::uint32_t>(height_);
    set(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, std::size(size_hints), size_hints);
    // It takes the keyboard focus when given it.
    const std::uint32_t wm_hints[9] = {kInputHint | kStateHint, 1, kNormalState};
    set(XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, std::size(wm_hints), wm_hints);
    set(atoms_.protocols, XCB_ATOM_ATOM, 32, 1, &atoms_.delete_window);
    const auto pid = static_cast<std::uint32_t>(getpid());
    set(atoms_.net_wm_pid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    // _NET_WM_PID is only believed beside the host's name.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        set(XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, std::strlen(host), host);
    const std::vector<std::uint32_t> icon = icon_property();
    set(atoms_.net_wm_icon, XCB_ATOM_CARDINAL, 32, icon.size(), icon.data());
}

X11Window::~X11Window() {
    // Everything the program made in the server goes with the connection.
    keyboard_.reset();
}

anim::Duration X11Window::refresh() const {
    // RandR's rate of the primary output's mode, else of the first lit one's.
    xcb_connection_t* c = connection();
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_randr_id);
    const Reply<xcb_randr_query_version_reply_t> version{
        extension != nullptr && extension->present
            ? xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr)
            : nullptr};
    const bool randr = version && (version->major_version > 1 || version->minor_version >= 3);
    const Reply<xcb_randr_get_output_primary_reply_t> primary{
        randr ? xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, screen_->root), nullptr)
              : nullptr};
    const Reply<xcb_randr_get_screen_resources_current_reply_t> resources{
        randr ? xcb_randr_get_screen_resources_current_reply(
                    c, xcb_randr_get_screen_resources_current(c, screen_->root), nullptr)
              : nullptr};
    double hz = 0;
    if (resources) {
        const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
        const xcb_randr_mode_info_t* modes = xcb_randr_get_screen_resources_current_modes(resources.get());
        const int mode_count = xcb_randr_get_screen_resources_current_modes_length(resources.get());
        for (int i = 0, n = xcb_randr_get_screen_resources_current_crtcs_length(resources.get()); i < n; ++i) {
            const Reply<xcb_randr_get_crtc_info_reply_t> crtc{xcb_randr_get_crtc_info_reply(
                c, xcb_randr_get_crtc_info(c, crtcs[i], resources->config_timestamp), nullptr)};
            if (!crtc || crtc->mode == XCB_NONE) continue;
            const xcb_randr_output_t* outputs = xcb_randr_get_crtc_info_outputs(crtc.get());
            const xcb_randr_output_t* outputs_end = outputs + xcb_randr_get_crtc_info_outputs_length(crtc.get());
            const bool is_primary = primary && std::find(outputs, outputs_end, primary->output) != outputs_end;
            if (hz > 0 && !is_primary) continue;
            for (int m = 0; m < mode_count; ++m)
                if (modes[m].id == crtc->mode && modes[m].htotal != 0 && modes[m].vtotal != 0)
                    hz = static_cast<double>(modes[m].dot_clock) /
                         (static_cast<double>(modes[m].htotal) * modes[m].vtotal);
            if (is_primary) break;
        }
    }
    if (!(hz >= 1 && hz <= 1000)) hz = kDefaultHz;
    return std::chrono::duration_cast<anim::Duration>(std::chrono::duration<double>(1.0 / hz));
}

anim::Frame X11Window::prepare(int slot, FrameSource& source) {
    // Each frame, with the border, is drawn into one scratch buffer and kept
    // in the server alone: the program holds no copy of its own once loading is done.
    const int pitch = width_ * 4;
    scratch_.resize(static_cast<std::size_t>(pitch) * height_);
    draw_client_border(scratch_.data(), pitch, scale_);
    source.decode_into(slot, anim::PixelOrder::BGRX, scale_, display_area(scratch_.data(), pitch, scale_), pitch);
    const std::uint8_t* pixels = scratch_.data();
    int row_bytes = pitch;
    if (!format_.is_bgrx()) {
        row_bytes = width_ * format_.bytes_per_pixel();
        converted_.resize(static_cast<std::size_t>(row_bytes) * height_);
        convert_pixels(scratch_.data(), width_, height_, pitch, format_, converted_.data(), row_bytes);
        pixels = converted_.data();
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(connection());
    xcb_create_pixmap(connection(), depth_, pixmap, window_, static_cast<std::uint16_t>(width_),
                      static_cast<std::uint16_t>(height_));
    // In strips the server takes in one request each.
    const std::size_t max_bytes = static_cast<std::size_t>(xcb_get_maximum_request_length(connection())) * 4 - 64;
    const int rows = std::max(1, static_cast<int>(max_bytes / static_cast<std::size_t>(row_bytes)));
    for (int y = 0; y < height_; y += rows) {
        const int n = std::min(rows, height_ - y);
        xcb_put_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc_, static_cast<std::uint16_t>(width_),
                      static_cast<std::uint16_t>(n), 0, static_cast<std::int16_t>(y), 0, depth_,
                      static_cast<std::uint32_t>(row_bytes * n), pixels + static_cast<std::ptrdiff_t>(y) * row_bytes);
    }
    pixmaps_.at(static_cast<std::size_t>(slot)) = pixmap;
    if (slot == 0) mark_startup("surface");
    if (slot == anim::kFrameCount - 1) {
        // Everything is in the server: the buffers, and what the decoder and
        // frame 0's thread left free, go back to the system.
        scratch_ = {};
        converted_ = {};
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }
    return {anim::PixelOrder::BGRX, anim::kFrameWidth * scale_, anim::kFrameHeight * scale_, {}, slot};
}

void X11Window::copy_frame(int slot, int x, int y, int width, int height) {
    xcb_copy_area(connection(), pixmaps_.at(static_cast<std::size_t>(slot)), window_, gc_, static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
}

void X11Window::show(const anim::Frame& frame) {
    const bool first = current_ < 0;
    const bool same = frame.slot == current_;
    current_ = frame.slot;
    if (first) {
        // The window appears with its first frame: drawn right after the map
        // request, which a bare server carries out at once (a window manager
        // maps it later, and its exposure brings the frame then).
        xcb_map_window(connection(), window_);
        mark_startup("mapped");
        copy_frame(current_, 0, 0, width_, height_);
        xcb_flush(connection());
        mark_startup("presented");
        finish_start();
        return;
    }
    // Nobody sees a hidden window, and a stopped animation's frame is on
    // screen already (exposures are redrawn as they come).
    if (!visible() || same) return;
    copy_frame(current_, 0, 0, width_, height_);
    xcb_flush(connection());
}

void X11Window::finish_start() {
    keyboard_.emplace(connection());
    // The desktop's double-click time, where an XSETTINGS manager publishes it.
    const Reply<xcb_get_selection_owner_reply_t> owner{xcb_get_selection_owner_reply(
        connection(), xcb_get_selection_owner(connection(), atoms_.settings_manager), nullptr)};
    if (owner && owner->owner != XCB_NONE) {
        const Reply<xcb_get_property_reply_t> property{xcb_get_property_reply(
            connection(),
            xcb_get_property(connection(), 0, owner->owner, atoms_.settings, atoms_.settings, 0, 64 * 1024), nullptr)};
        if (property) {
            const auto* bytes = static_cast<const std::uint8_t*>(xcb_get_property_value(property.get()));
            const auto size = static_cast<std::size_t>(xcb_get_property_value_length(property.get()));
            if (const auto ms = xsettings_integer({bytes, size}, "Net/DoubleClickTime"); ms && *ms > 0)
                clicks_.set_interval(static_cast<std::uint32_t>(std::min(*ms, 5000)));
        }
    }
    check_connection();
}

bool X11Window::pump() {
    // A wait that ran to its deadline has just taken in what came; asking the
    // server again at once would find nothing new.
    if (!fresh_) take_in();
    fresh_ = false;
    return !ending();
}

bool X11Window::wait(anim::Duration limit) {
    if (ending()) return false;
    xcb_flush(connection());
    check_connection();
    // What an earlier read brought in first: the socket has nothing to say of it.
    if (Event queued{xcb_poll_for_queued_event(connection())}) {
        handle_batch(std::move(queued));
        return !ending();
    }
    pollfd fds[] = {{xcb_get_file_descriptor(connection()), POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
    // A window nobody can see has nothing to show: it sleeps until something
    // comes that changes that, or input, or a signal.
    const auto ns = std::max<anim::Duration::rep>(limit.count(), 0);
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    const int ready = ppoll(fds, 2, visible() || current_ < 0 ? &timeout : nullptr, nullptr);
    if (ending()) return false;
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) take_in();
    fresh_ = ready == 0;
    return !ending();
}

void X11Window::take_in() {
    while (!ending()) {
        Event first{xcb_poll_for_event(connection())};
        if (!first) break;
        handle_batch(std::move(first));
    }
    check_connection();
}

void X11Window::handle_batch(Event first) {
    // Everything one read brought: a run of pointer movements in it is folded.
    std::vector<Event> batch;
    batch.push_back(std::move(first));
    while (Event e{xcb_poll_for_queued_event(connection())}) batch.push_back(std::move(e));
    std::vector<control::PointerEvent> pointer(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) pointer[i] = pointer_event(*batch[i], scale_);
    const std::vector<bool> keep = control::fold_motions(pointer, input_.pointer());
    for (std::size_t i = 0; i < batch.size() && !ending_; ++i) {
        if (!keep[i]) continue;
        if (pointer[i].kind == control::PointerEvent::Kind::Other)
            handle(*batch[i]);
        else
            handle_pointer(pointer[i], reinterpret_cast<const xcb_button_press_event_t&>(*batch[i]).time);
    }
}

void X11Window::handle_pointer(const control::PointerEvent& e, xcb_timestamp_t time) {
    using Kind = control::PointerEvent::Kind;
    switch (e.kind) {
    case Kind::Motion:
        input_.motion(e.x, e.y);
        break;
    case Kind::Press:
        // Counted by the server's time stamps: a program that fell behind
        // does not take two clicks seconds apart for a double-click.
        if (input_.button_down(e.button, e.x, e.y, clicks_.press(e.button, e.x, e.y, time)) == control::Outcome::End)
            ending_ = true;
        break;
    case Kind::Release:
        input_.button_up(e.button, e.x, e.y);
        break;
    case Kind::Other:
        break;
    }
}

void X11Window::handle(const xcb_generic_event_t& event) {
    if (keyboard_ && keyboard_->take(event)) return;
    switch (event.response_type & 0x7f) {
    case 0: {
        const auto& e = reinterpret_cast<const xcb_generic_error_t&>(event);
        fail("the X server refused a request on the display " + display_name_ + " (error " +
             std::to_string(e.error_code) + ", request " + std::to_string(e.major_code) + ")");
    }
    case XCB_KEY_PRESS: {
        if (!keyboard_) break;
        const auto& e = reinterpret_cast<const xcb_key_press_event_t&>(event);
        if (const auto c = keyboard_->typed(e.detail); c && input_.character(*c) == control::Outcome::End)
            ending_ = true;
        break;
    }
    case XCB_EXPOSE: {
        const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
        expose(e.x, e.y, e.width, e.height);
        break;
    }
    case XCB_VISIBILITY_NOTIFY:
        obscured_ = reinterpret_cast<const xcb_visibility_notify_event_t&>(event).state ==
                    XCB_VISIBILITY_FULLY_OBSCURED;
        break;
    case XCB_MAP_NOTIFY:
        mapped_ = true;
        break;
    case XCB_UNMAP_NOTIFY:
        mapped_ = false;
        break;
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (e.window == window_) {
            width_ = e.width;
            height_ = e.height;
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY:
        if (reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == atoms_.net_wm_state) read_hidden();
        break;
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == window_)
            fail("the window was destroyed by another program on the display " + display_name_);
        break;
    case XCB_CLIENT_MESSAGE: {
        // The close control: the program ends as for ESC.
        const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
        if (e.type == atoms_.protocols && e.format == 32 && e.data.data32[0] == atoms_.delete_window) ending_ = true;
        break;
    }
    default:
        break;
    }
}

void X11Window::expose(int x, int y, int width, int height) {
    if (current_ < 0) return;
    // The part over the client area from the frame's pixmap; a window made
    // larger than that (by a window manager that ignores the fixed size)
    // shows the face colour around it.
    const int client_w = kClientWidth * scale_, client_h = kClientHeight * scale_;
    const int w = std::min(x + width, client_w) - x, h = std::min(y + height, client_h) - y;
    if (w > 0 && h > 0) copy_frame(current_, x, y, w, h);
    if (x + width > client_w || y + height > client_h) {
        const std::uint32_t colour[] = {format_.pixel(control::kFace.r, control::kFace.g, control::kFace.b)};
        xcb_change_gc(connection(), gc_, XCB_GC_FOREGROUND, colour);
        const xcb_rectangle_t strips[] = {
            {static_cast<std::int16_t>(client_w), 0, static_cast<std::uint16_t>(std::max(0, width_ - client_w)),
             static_cast<std::uint16_t>(std::max(height_, 0))},
            {0, static_cast<std::int16_t>(client_h), static_cast<std::uint16_t>(std::max(width_, 0)),
             static_cast<std::uint16_t>(std::max(0, height_ - client_h))}};
        xcb_poly_fill_rectangle(connection(), window_, gc_, 2, strips);
    }
    xcb_flush(connection());
}

void X11Window::read_hidden() {
    const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, window_, atoms_.net_wm_state, XCB_ATOM_ATOM, 0, 64), nullptr)};
    hidden_ = false;
    if (!reply || reply->format != 32) return;
    const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    hidden_ = std::find(states, states + count, atoms_.net_wm_state_hidden) != states + count;
}

void X11Window::check_connection() const {
    if (xcb_connection_has_error(connection())) fail("lost the connection to the display " + display_name_);
}

std::unique_ptr<Window> open_x11_window(anim::AnimState& state) { return std::make_unique<X11Window>(state); }

}  // namespace app
