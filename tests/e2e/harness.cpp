/*
 * Runs the program under test inside a throwaway X server (Xvfb), optionally under openbox, under
 * weston, or beside a KWin compositor, and lets tests drive it and watch what it draws. Child
 * spawns any helper or the program with a tailored environment and its stdout and stderr sent to
 * temporary files; Xvfb, Kwin and the desktop starters wait until each server is ready before
 * returning. App::launch must run before any input or sampling, since it finds the window and sets
 * the geometry (window_, info_, scale_, area_x_, area_y_) that move, grab and frame read. Sampling
 * grabs the drawing area, names the nearest decoded reference frame with FrameBook, and Recording
 * keeps runs of equal samples with their times, which settle, wait_for and the phase helpers stop
 * on. Input goes through xdotool children, XTest or direct X requests, and every failure throws,
 * so destructors still end the children and delete the temporary files.
 */
#include "harness.h"

#include "control/layout.h"
#include "sunken_edge.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/scrnsaver.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "anim/frames.h"
#include "anim/stored_frames.h"

// POSIX declares no header for this; Child copies the harness's own environment from it into each
// child.
extern char** environ;

namespace e2e {
namespace {

// An empty value counts as unset, so a variable set to "" still falls back to the default.
std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

// Throws instead of exiting, so that the destructors of Child, Kwin and App still run, ending
// their processes and deleting their files; gtest reports the exception as the test's failure.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error{what}; }

void pause_for(Seconds s) { std::this_thread::sleep_for(s); }

// A file in /tmp for one of a child's output streams: its descriptor, and its path in `path`.
int capture_file(std::string& path) {
    // The template must be a writable array: mkstemp replaces the Xs in place and creates the file
    // with mode 0600.
    char tmpl[] = "/tmp/shortstroke-e2e-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) fail("cannot make a file for a child's output");
    // Set only after mkstemp succeeded, so the destructor unlinks only files that exist.
    path = tmpl;
    return fd;
}

// Reads the whole file as it stands now, so a child's output can be read while it still runs; a
// file that cannot be opened gives an empty string.
std::string file_text(const std::string& path) {
    std::ifstream in{path};
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Xlib's default handler exits the process; a window that vanishes or is not
// yet mapped is an ordinary event here, seen as a failed call.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

// Each tool's path comes from its SHORTSTROKE_ variable when that is set and not empty, otherwise
// from the path fixed at build time.
std::string program_path() { return env_or("SHORTSTROKE_EXE", SHORTSTROKE_EXE); }
std::string xvfb_path() { return env_or("SHORTSTROKE_XVFB", SHORTSTROKE_XVFB); }
std::string xdotool_path() { return env_or("SHORTSTROKE_XDOTOOL", SHORTSTROKE_XDOTOOL); }
std::string openbox_path() { return env_or("SHORTSTROKE_OPENBOX", SHORTSTROKE_OPENBOX); }
std::string weston_path() { return env_or("SHORTSTROKE_WESTON", SHORTSTROKE_WESTON); }
std::string kwin_path() { return env_or("SHORTSTROKE_KWIN", SHORTSTROKE_KWIN); }
// No launcher by default; when one is named, App::launch puts it before the program in argv.
std::string launcher_path() { return env_or("SHORTSTROKE_LAUNCHER", ""); }

// Shaped like gtest's own status lines and flushed at once, so the note lands among gtest's output
// in order and survives a crash that follows.
void note(const std::string& line) {
    std::printf("[   NOTE   ] %s\n", line.c_str());
    std::fflush(stdout);
}

// ---------------------------------------------------------------- Child

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env) {
    // Both capture files exist before the spawn, so their paths are known even if the spawn fails,
    // and the destructor removes them.
    const int out_fd = capture_file(out_path_);
    const int err_fd = capture_file(err_path_);

    // The child's environment is the harness's own minus every name `env` mentions, then each name
    // in `env` that has a value; a nullopt removes the variable. For example {DISPLAY: nullopt,
    // WAYLAND_DISPLAY: "w"} drops both inherited entries and adds only WAYLAND_DISPLAY=w.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry{*e};
        // An entry with no '=' makes find return npos, so the whole entry is taken as its name.
        const std::string name = entry.substr(0, entry.find('='));
        if (env.find(name) == env.end()) env_strings.push_back(entry);
    }
    for (const auto& [name, value] : env)
        if (value) env_strings.push_back(name + "=" + *value);

    // These point into argv and env_strings, which live until after posix_spawn has copied them.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so no child can read or wait on the harness's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    // After dup2 the child keeps only descriptors 1 and 2 for the files, not the originals too.
    posix_spawn_file_actions_addclose(&actions, out_fd);
    posix_spawn_file_actions_addclose(&actions, err_fd);
    // Taken just before the spawn; Kwin measures its start-up time from it.
    started_ = Clock::now();
    // posix_spawn does no PATH search, so argv[0] must be a path to the file.
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copies are no longer needed: the output is read back through the paths.
    close(out_fd);
    close(err_fd);
    // posix_spawn returns an errno value instead of setting errno, hence strerror(rc).
    if (rc != 0) fail("cannot start " + argv[0] + ": " + std::strerror(rc));
}

// A child still running gets SIGTERM and 3 s to end, then SIGKILL and 3 s more; each wait also
// reaps it.
Child::~Child() {
    if (running()) {
        signal(SIGTERM);
        if (!wait_exit(Seconds{3})) {
            signal(SIGKILL);
            wait_exit(Seconds{3});
        }
    }
    if (!out_path_.empty()) unlink(out_path_.c_str());
    if (!err_path_.empty()) unlink(err_path_.c_str());
}

// Polls without blocking every 5 ms until the deadline; a timeout of 0 makes exactly one check.
// Once reaped the status is kept in status_, so later calls return it at once and no pid is waited
// on twice.
std::optional<int> Child::wait_exit(Seconds timeout) {
    const auto until = Clock::now() + timeout;
    while (!status_) {
        int st = 0;
        rusage usage{};
        const pid_t r = wait4(pid_, &st, WNOHANG, &usage);
        if (r == pid_) {
            // The status as a shell reports it: an exit code, or 128 plus the signal, so a child
            // ended by SIGTERM (15) gives 143.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            // ru_maxrss is the child's peak resident size, in kilobytes on Linux.
            peak_kb_ = usage.ru_maxrss;
            break;
        }
        // EINTR only means a signal came during the wait; the loop tries again.
        if (r < 0 && errno != EINTR) fail("lost the child process");
        if (Clock::now() >= until) break;
        pause_for(Seconds{0.005});
    }
    return status_;
}

// One non-blocking check, which also reaps the child if it has ended.
bool Child::running() { return !wait_exit(Seconds{0}); }

// Nothing is sent once the child is reaped, so its pid, which may since belong to another process,
// is never signalled.
void Child::signal(int sig) {
    if (!status_) kill(pid_, sig);
}

std::string Child::stdout_text() const { return file_text(out_path_); }
std::string Child::stderr_text() const { return file_text(err_path_); }

// Sums over the threads alive now; a thread already ended is not counted, and a process already
// gone gives 0 because the error_code stops the iterator from throwing.
double Child::cpu_seconds() const {
    double sum = 0;
    std::error_code ec;
    // The scheduler's nanosecond count per thread.
    for (const auto& task : std::filesystem::directory_iterator{"/proc/" + std::to_string(pid_) + "/task", ec}) {
        // The first number in schedstat is the thread's time on a CPU in nanoseconds.
        std::ifstream f{task.path() / "schedstat"};
        double ns = 0;
        if (f >> ns) sum += ns / 1e9;
    }
    return sum;
}

// Sums each live thread's voluntary context switches, the times it gave up the CPU to wait, such
// as in a sleep or poll.
long long Child::wake_ups() const {
    long long sum = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator{"/proc/" + std::to_string(pid_) + "/task", ec}) {
        std::ifstream f{task.path() / "status"};
        for (std::string line; std::getline(f, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::atoll(line.c_str() + line.find(':') + 1);
    }
    return sum;
}

// `field` is a /proc status key such as VmRSS: the line "VmRSS:   5120 kB" gives 5120, since atol
// skips the spaces and stops at " kB". An absent field or an ended process gives -1.
long Child::memory_kb(const std::string& field) const {
    std::ifstream f{"/proc/" + std::to_string(pid_) + "/status"};
    for (std::string line; std::getline(f, line);)
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    return -1;
}

// ---------------------------------------------------------------- Xvfb

Xvfb::Xvfb(const Screen& screen) : screen_{screen} {
    // Xvfb writes the display number it chose to this pipe once it accepts clients.
    int fds[2];
    // With -displayfd Xvfb picks a free display number itself and writes it to the given
    // descriptor once it accepts clients.
    if (pipe(fds) != 0) fail("cannot make a pipe");
    // Only the read end is close-on-exec; the write end must stay open across the spawn for Xvfb
    // to write to it.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x" +
                             std::to_string(screen.depth);
    // -noreset keeps the server from resetting each time its last client disconnects; -nolisten
    // tcp leaves only local connections.
    std::vector<std::string> argv{xvfb_path(), "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten",
                                  "tcp",       "-noreset"};
    // Extra options from the Screen go after the standard ones.
    argv.insert(argv.end(), screen.options.begin(), screen.options.end());
    server_.emplace(argv);
    // The parent closes its write end, so that a read returns end of file once Xvfb exits or
    // closes its own.
    close(fds[1]);
    std::string number;
    const auto until = Clock::now() + Seconds{20};
    // Reads one byte per wakeup, in 100 ms polls for up to 20 s: "99\n" builds "99" and the
    // display becomes ":99".
    while (Clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1) break;  // closed: Xvfb gave up
            if (c == '\n') break;
            number += c;
        } else if (!server_->running()) {
            break;
        }
    }
    close(fds[0]);
    // Empty after a timeout, an end of file or an exit; Xvfb's stderr usually says why.
    if (number.empty()) fail("Xvfb did not start: " + server_->stderr_text());
    display_ = ":" + number;
}

// ---------------------------------------------------------------- KWin

std::string without_protocol_log(const std::string& text) {
    // Protocol log lines start with a bracketed time stamp, or say what was discarded.
    std::istringstream in{text};
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const bool logged = (line.size() > 1 && line[0] == '[' && (std::isdigit(line[1]) || line[1] == ' ') &&
                             line.find("] ") != std::string::npos) ||
                            line.rfind("discarded ", 0) == 0;
        // A newline is added after each kept line except the input's last unterminated one, so
        // "a\n[1.0] x\nb" gives "a\nb" and "a\n" stays "a\n".
        if (!logged) out += line + (in.eof() ? "" : "\n");
    }
    return out;
}

namespace {

// The socket KWin makes inside XDG_RUNTIME_DIR; clients reach it through client_env.
constexpr const char* kKwinSocket = "shortstroke-e2e-kwin";

}  // namespace

Kwin::Kwin(double scale, int width, int height) {
    // mkdtemp creates the folder with mode 0700.
    char dir[] = "/tmp/shortstroke-e2e-kwin-XXXXXX";  // mode 0700, as a Wayland runtime folder must be
    if (mkdtemp(dir) == nullptr) fail("cannot make a folder for KWin");
    dir_ = dir;
    // Debian's binary carries a file capability, which a container whose
    // bounding set lacks it refuses to run at all ("Operation not
    // permitted"). A copy carries none, and a virtual output needs none.
    const std::string binary = dir_ + "/kwin_wayland";
    std::error_code ec;
    std::filesystem::copy_file(kwin_path(), binary, ec);
    if (ec) fail("cannot copy " + kwin_path() + ": " + ec.message());
    // The scale in the stream's default format: 1.5 becomes "1.5" and 2 becomes "2".
    std::ostringstream scale_text;
    scale_text << scale;
    // Config, cache and data folders all lie in the temporary folder, so KWin reads and writes
    // none of the user's; the nullopt entries strip the display variables so it connects to no
    // host session.
    server_.emplace(std::vector<std::string>{binary, "--virtual", "--socket", kKwinSocket, "--width",
                                             std::to_string(width), "--height", std::to_string(height), "--scale",
                                             scale_text.str()},
                    std::map<std::string, std::optional<std::string>>{
                        {"XDG_RUNTIME_DIR", dir_},
                        {"XDG_CONFIG_HOME", dir_ + "/config"},
                        {"XDG_CACHE_HOME", dir_ + "/cache"},
                        {"XDG_DATA_HOME", dir_ + "/data"},
                        // A bus that is not there: KWin says so and goes on. On the
                        // user's own it would contend with their desktop for its names.
                        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_ + "/no-session-bus"},
                        {"DISPLAY", std::nullopt},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"WAYLAND_SOCKET", std::nullopt},
                        {"QT_QPA_PLATFORM", std::nullopt}});  // KWin picks its own
    // KWin is ready once its socket file exists; an exit or 20 s without the socket fails with
    // KWin's stderr.
    const auto until = Clock::now() + Seconds{20};
    while (!std::filesystem::exists(dir_ + "/" + kKwinSocket)) {
        if (const auto status = server_->wait_exit(Seconds{0}))
            fail("KWin ended with status " + std::to_string(*status) + ": " + server_->stderr_text());
        if (Clock::now() > until) fail("KWin made no socket in 20 s: " + server_->stderr_text());
        pause_for(Seconds{0.005});
    }
    // Start-up time, from the spawn to the socket.
    startup_ = Clock::now() - server_->started();
}

// KWin is ended before its folder, which holds its socket and its binary copy, is removed.
Kwin::~Kwin() {
    server_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

// Points a client at this KWin's socket, and strips DISPLAY and WAYLAND_SOCKET so it can reach no
// other server.
std::map<std::string, std::optional<std::string>> Kwin::client_env() const {
    return {{"XDG_RUNTIME_DIR", dir_},
            {"WAYLAND_DISPLAY", kKwinSocket},
            {"WAYLAND_SOCKET", std::nullopt},
            {"DISPLAY", std::nullopt}};
}

namespace {

// One message of a protocol log line: `object` ("wl_surface@29") and its
// request or event `name`, with its arguments as logged.
struct LoggedMessage {
    // `object` keeps its id ("wl_surface@29") so calls on one object can be matched up.
    std::string object, name;
    std::vector<std::string> args;
};

std::optional<LoggedMessage> logged_message(const std::string& line) {
    static const std::regex message{R"(([A-Za-z_][A-Za-z0-9_]*@[0-9]+)\.([A-Za-z_][A-Za-z0-9_]*)\((.*)\)\s*$)"};
    std::smatch m;
    if (!std::regex_search(line, m, message)) return std::nullopt;
    LoggedMessage out{m[1], m[2], {}};
    std::istringstream args{m[3]};
    // Arguments are split on every comma; "()" gives no arguments at all.
    for (std::string arg; std::getline(args, arg, ',');) {
        // Only leading spaces are trimmed.
        arg.erase(0, arg.find_first_not_of(' '));
        // A new object is logged with its kind: "new id wl_buffer@36".
        if (arg.rfind("new id ", 0) == 0) arg.erase(0, 7);
        out.args.push_back(arg);
    }
    return out;
}

}  // namespace

// Replays a WAYLAND_DEBUG log to find the last surface made into an xdg_surface, with its viewport
// size if one was set and the size of each buffer it committed, in order. Returns nullopt when no
// surface was ever given an xdg_surface.
std::optional<LoggedWindow> logged_window(const std::string& log) {
    // The requests that make a wl_buffer, and where its width stands among
    // their arguments, its height next: wl_shm's (a window drawn in memory,
    // and Mesa's software path), linux-dmabuf's and wl_drm's (Mesa on a GPU).
    static const std::map<std::string, std::size_t> kBufferMakers{{"wl_shm_pool.create_buffer", 2},
                                                                  {"zwp_linux_buffer_params_v1.create_immed", 1},
                                                                  {"wl_drm.create_prime_buffer", 2}};
    // Buffer id to its size, as made.
    std::map<std::string, PixelSize> buffers;
    // Every surface as it went, a new one where an id is made again.
    std::vector<LoggedWindow> surfaces;
    std::map<std::string, std::size_t> surface_at;
    // Finds the surface's current entry, or appends one; ids map to indexes because the vector
    // grows.
    const auto surface = [&](const std::string& id) -> LoggedWindow& {
        const auto [at, made] = surface_at.try_emplace(id, surfaces.size());
        if (made) surfaces.push_back({id, {}, {}});
        return surfaces[at->second];
    };
    std::map<std::string, std::string> viewport_surface;  // wp_viewport@N: wl_surface@M
    std::map<std::string, std::string> attached;          // per surface: the buffer attached since its last commit
    std::optional<std::size_t> window;
    std::istringstream in{log};
    for (std::string line; std::getline(in, line);) {
        const auto m = logged_message(line);
        if (!m) continue;
        const std::string call = m->object.substr(0, m->object.find('@')) + "." + m->name;
        const auto& a = m->args;
        // The argument count is checked before indexing. "wl_shm_pool.create_buffer(new id
        // wl_buffer@36, 0, 512, 384, ...)" maps wl_buffer@36 to 512 by 384.
        if (const auto maker = kBufferMakers.find(call); maker != kBufferMakers.end() && a.size() > maker->second + 1) {
            buffers[a[0]] = {std::stoi(a[maker->second]), std::stoi(a[maker->second + 1])};
        } else if (call == "wl_compositor.create_surface" && a.size() == 1) {
            // A reused id starts a fresh entry; the old entry stays in `surfaces`, out of reach by
            // id.
            surface_at.erase(a[0]);
            surface(a[0]);
        } else if (call == "xdg_wm_base.get_xdg_surface" && a.size() == 2) {
            surface(a[1]);
            window = surface_at[a[1]];
        } else if (call == "wp_viewporter.get_viewport" && a.size() == 2) {
            viewport_surface[a[0]] = a[1];
        } else if (call == "wp_viewport.set_destination" && a.size() == 2) {
            if (const auto s = viewport_surface.find(m->object); s != viewport_surface.end())
                surface(s->second).viewport = PixelSize{std::stoi(a[0]), std::stoi(a[1])};
        } else if (call == "wl_surface.attach" && !a.empty()) {
            attached[m->object] = a[0];
        } else if (call == "wl_surface.commit") {
            const auto buffer = attached.find(m->object);
            if (buffer == attached.end()) continue;
            if (buffer->second != "nil") {
                const auto size = buffers.find(buffer->second);
                surface(m->object).committed.push_back(size == buffers.end() ? std::nullopt
                                                                             : std::optional{size->second});
            }
            attached.erase(buffer);
        }
    }
    // No xdg_surface was ever made in the log.
    if (!window) return std::nullopt;
    return surfaces[*window];
}

// ---------------------------------------------------------------- XConnection

XConnection::XConnection(const std::string& display) {
    // The handler is process-wide, set before connecting, so errors on this connection do not end
    // the harness.
    XSetErrorHandler(ignore_x_error);
    dpy_ = XOpenDisplay(display.c_str());
    if (dpy_ == nullptr) fail("cannot connect to " + display);
}

XConnection::~XConnection() {
    if (dpy_ != nullptr) XCloseDisplay(dpy_);
}

namespace {

// Reads at most 1024 32-bit units (4096 bytes) of the property; only 8-bit text is kept, and a
// missing property or a failed call gives "".
std::string text_property(Display* dpy, Window w, const char* name) {
    const Atom prop = XInternAtom(dpy, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(dpy, w, prop, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return out;
}

}  // namespace

namespace {

// A window whose name matches, at or below `w` down to `depth` levels: a
// window manager puts each client inside a frame or two of its own.
std::optional<Window> find_named(Display* dpy, Window w, int depth,
                                 const std::function<bool(const std::string&)>& matches) {
    // A failed XQueryTree, as for a window that has gone, ends the search below it.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count)) return std::nullopt;
    // Every child at one level is checked before any is searched deeper, so the match nearest the
    // top wins.
    std::optional<Window> found;
    for (unsigned int i = 0; i < count && !found; ++i)
        if (matches(text_property(dpy, children[i], "WM_NAME")) ||
            matches(text_property(dpy, children[i], "_NET_WM_NAME")))
            found = children[i];
    // With depth 3 from the root the search reaches the root's children, grandchildren and
    // great-grandchildren.
    for (unsigned int i = 0; i < count && !found && depth > 1; ++i)
        found = find_named(dpy, children[i], depth - 1, matches);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

// With `prefix` a name only has to start with the caption, and an empty caption then never
// matches; without it the name must equal the caption.
std::optional<Window> XConnection::find_window(const std::string& caption, bool prefix) const {
    return find_named(dpy_, DefaultRootWindow(dpy_), 3, [&](const std::string& name) {
        return prefix ? name.rfind(caption, 0) == 0 && !caption.empty() : name == caption;
    });
}

// Returns nullopt when the window's attributes cannot be read, such as when it no longer exists.
std::optional<WindowInfo> XConnection::info(Window w) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy_, w, &a)) return std::nullopt;
    WindowInfo i;
    i.width = a.width;
    i.height = a.height;
    i.viewable = a.map_state == IsViewable;
    Window child = 0;
    // Translated to root coordinates, so x and y are where the window lies on the screen, inside
    // any frames a window manager added.
    XTranslateCoordinates(dpy_, w, DefaultRootWindow(dpy_), 0, 0, &i.x, &i.y, &child);
    i.wm_name = text_property(dpy_, w, "WM_NAME");
    i.net_wm_name = text_property(dpy_, w, "_NET_WM_NAME");
    XSizeHints hints{};
    long supplied = 0;
    // The size limits are filled only when the window has normal hints at all.
    if (XGetWMNormalHints(dpy_, w, &hints, &supplied)) {
        i.has_min = (hints.flags & PMinSize) != 0;
        i.has_max = (hints.flags & PMaxSize) != 0;
        i.min_w = hints.min_width;
        i.min_h = hints.min_height;
        i.max_w = hints.max_width;
        i.max_h = hints.max_height;
    }
    return i;
}

// Returns nullopt when XGetImage fails, such as for a rectangle reaching outside the window; the
// error itself is swallowed by ignore_x_error.
std::optional<Image> XConnection::grab(Window w, int x, int y, int width, int height) const {
    XImage* xi = XGetImage(dpy_, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                           ZPixmap);
    if (xi == nullptr) return std::nullopt;
    Image img{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    auto* out = img.rgb.data();
    // The common case: 32 bits per pixel, little-endian, 8 bits per channel, so each pixel's bytes
    // in memory are blue, green, red, padding.
    if (xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst && xi->red_mask == 0xff0000 &&
        xi->green_mask == 0xff00 && xi->blue_mask == 0xff) {
        for (int row = 0; row < height; ++row) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(xi->data) +
                            static_cast<long>(row) * xi->bytes_per_line;
            for (int col = 0; col < width; ++col, p += 4) {
                *out++ = p[2];
                *out++ = p[1];
                *out++ = p[0];
            }
        }
    } else {
        // Any other layout: each channel is masked, shifted down and scaled to 0–255. A 5-bit red
        // at mask 0xf800 has shift 11 and max 31, so 31 becomes 255 and 16 becomes 131.
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            if (mask == 0) return std::uint8_t{0};
            int shift = 0;
            while (((mask >> shift) & 1) == 0) ++shift;
            const unsigned long max = mask >> shift;
            return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
        };
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const unsigned long px = XGetPixel(xi, col, row);
                *out++ = channel(px, xi->red_mask);
                *out++ = channel(px, xi->green_mask);
                *out++ = channel(px, xi->blue_mask);
            }
    }
    XDestroyImage(xi);
    return img;
}

// The request a window manager sends when its close button is pressed: WM_DELETE_WINDOW inside a
// WM_PROTOCOLS message, sent straight to the window.
void XConnection::request_close(Window w) const {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &ev);
    // Waits until the server has handled the request, so the test's next step comes after it.
    XSync(dpy_, False);
}

void XConnection::ask_wm(Window w, const std::string& message, std::array<long, 3> data) const {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom(message);
    ev.xclient.format = 32;
    for (int i = 0; i < 3; ++i) ev.xclient.data.l[i] = data[static_cast<std::size_t>(i)];
    // Sent to the root with the substructure masks, where a window manager listens for such
    // requests.
    XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSync(dpy_, False);
}

void XConnection::focus(Window w) const {
    // RevertToPointerRoot: if the window goes away, focus follows the pointer's root.
    XSetInputFocus(dpy_, w, RevertToPointerRoot, CurrentTime);
    XSync(dpy_, False);
}

// Moves to absolute root coordinates, whatever window the pointer was in.
void XConnection::warp(int x, int y) const {
    XWarpPointer(dpy_, None, DefaultRootWindow(dpy_), 0, 0, 0, 0, x, y);
    XSync(dpy_, False);
}

// The pointer's position on the screen, in root coordinates.
std::pair<int, int> XConnection::pointer() const {
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

// True once a window manager has announced itself by naming a window in the root's
// _NET_SUPPORTING_WM_CHECK.
bool XConnection::managed() const {
    const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy_, DefaultRootWindow(dpy_), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        found = count == 1 && *reinterpret_cast<Window*>(data) != 0;
        XFree(data);
    }
    return found;
}

// Each press is followed by its release, so no key is left held; a keysym the keyboard map lacks
// gives keycode 0 and fails.
void XConnection::key_flood(const std::string& keysym, int count) const {
    const KeyCode code = XKeysymToKeycode(dpy_, XStringToKeysym(keysym.c_str()));
    if (code == 0) fail("no key types " + keysym);
    for (int i = 0; i < count; ++i) {
        XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
        // Xlib's buffer would send in bursts anyway; a sync now and then keeps
        // the server from holding a huge backlog of ours.
        if (i % 1000 == 999) XSync(dpy_, False);
    }
    XSync(dpy_, False);
}

// Even moves go to `a`, odd ones to `b`; screen -1 is the screen the pointer is on.
void XConnection::pointer_flood(std::pair<int, int> a, std::pair<int, int> b, int count) const {
    for (int i = 0; i < count; ++i) {
        const auto [x, y] = i % 2 == 0 ? a : b;
        XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
        if (i % 1000 == 999) XSync(dpy_, False);
    }
    XSync(dpy_, False);
}

// Replaces the root's RESOURCE_MANAGER text, where programs read settings such as Xft.dpi, as xrdb
// leaves it.
void XConnection::set_resources(const std::string& text) const {
    XChangeProperty(dpy_, DefaultRootWindow(dpy_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(dpy_, False);
}

void XConnection::set_screensaver(int seconds) const {
    // `seconds` of idle time before the saver comes on, 0 turning it off; no cycling interval.
    XSetScreenSaver(dpy_, seconds, 0, DefaultBlanking, DefaultExposures);
    XSync(dpy_, False);
}

// Asks the MIT-SCREEN-SAVER extension; false also when its info cannot be allocated or queried.
bool XConnection::screensaver_on() const {
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    const bool on = info != nullptr && XScreenSaverQueryInfo(dpy_, DefaultRootWindow(dpy_), info) &&
                    info->state == ScreenSaverOn;
    if (info != nullptr) XFree(info);
    return on;
}

// ---------------------------------------------------------------- FrameBook

FrameBook::FrameBook(int scale) : width_{kWidth * scale}, height_{kHeight * scale} {
    // Each stored frame is decoded at the book's scale into RGBX pixels; the loop keeps the first
    // three of every four bytes, so rgb_[s] is slot s in plain RGB.
    for (int s = 0; s < kSlots; ++s) {
        const anim::Frame f = anim::decode_frame(scale == 2 ? anim::stored_frame_2x(s) : anim::stored_frame(s),
                                                 anim::PixelOrder::RGBX, scale);
        std::vector<std::uint8_t> rgb;
        rgb.reserve(static_cast<std::size_t>(width_) * height_ * 3);
        for (std::size_t i = 0; i < f.pixels.size(); i += 4) rgb.insert(rgb.end(), &f.pixels[i], &f.pixels[i] + 3);
        rgb_.push_back(std::move(rgb));
    }
}

// A copy of the reference picture; at() throws on a slot out of range.
Image FrameBook::image(int slot) const { return {width_, height_, rgb_.at(static_cast<std::size_t>(slot))}; }

// Names the slot whose picture is closest to `img` by mean absolute channel difference over a
// sample grid; a picture of another size gets a default Match.
FrameBook::Match FrameBook::identify(const Image& img) const {
    if (img.width != width_ || img.height != height_) return {};
    // As many samples at either scale, so that a dense picture is named as quickly.
    const int grid = 4 * width_ / kWidth;
    Match best{-1, 1e9};
    for (int s = 0; s < kSlots; ++s) {
        const auto& ref = rgb_[s];
        long sum = 0;
        int count = 0;
        for (int y = grid / 2; y < height_; y += grid)
            for (int x = grid / 2; x < width_; x += grid) {
                const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 3;
                sum += std::abs(img.rgb[i] - ref[i]) + std::abs(img.rgb[i + 1] - ref[i + 1]) +
                       std::abs(img.rgb[i + 2] - ref[i + 2]);
                count += 3;
            }
        const double d = static_cast<double>(sum) / count;
        // A strict comparison, so on a tie the lower slot wins.
        if (d < best.distance) best = {s, d};
    }
    // Too far from every frame: the slot is marked unmatched, but the distance is kept for
    // reports.
    if (best.distance > kMatchLimit) best.slot = kNoMatch;
    return best;
}

// Compares every byte, not a grid: the mean absolute difference per channel against one slot, or
// 1e9 when the size differs.
double FrameBook::distance(const Image& img, int slot) const {
    if (img.width != width_ || img.height != height_) return 1e9;
    const auto& ref = rgb_.at(static_cast<std::size_t>(slot));
    long sum = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) sum += std::abs(img.rgb[i] - ref[i]);
    return static_cast<double>(sum) / static_cast<double>(ref.size());
}

// ---------------------------------------------------------------- Recording

int wrap(int slot) { return ((slot % FrameBook::kSlots) + FrameBook::kSlots) % FrameBook::kSlots; }

// The shortest signed way round the cycle of slots: from the last slot to 0 is +1, from 0 to the
// last is -1. At exactly half the cycle the step counts as forward.
int cycle_step(int from, int to) {
    const int d = wrap(to - from);
    return d > FrameBook::kSlots / 2 ? d - FrameBook::kSlots : d;
}

// The slot of each run in order, unmatched ones included as their negative values.
std::vector<int> Recording::slots() const {
    std::vector<int> out;
    for (const auto& s : shown) out.push_back(s.slot);
    return out;
}

namespace {

// Adds up the steps taken in one direction; samples with no matched frame are skipped without
// forgetting the last match, so the slots 3, unmatched, 5, 4 give 2 steps forward and 1 backward.
int steps(const Recording& r, int sign) {
    int total = 0;
    int prev = -1;
    for (const auto& s : r.shown) {
        if (s.slot < 0) continue;
        if (prev >= 0) {
            const int d = cycle_step(prev, s.slot);
            if (d * sign > 0) total += d * sign;
        }
        prev = s.slot;
    }
    return total;
}

}  // namespace

int Recording::forward_steps() const { return steps(*this, 1); }
int Recording::backward_steps() const { return steps(*this, -1); }

std::string Recording::describe() const {
    std::ostringstream out;
    out.precision(3);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i != 0) out << ' ';
        if (shown[i].slot == FrameBook::kNoPicture)
            out << 'x';
        else if (shown[i].slot < 0)
            out << '?';
        else
            out << shown[i].slot;
        out << '@' << shown[i].first.count();
    }
    return out.str();
}

// ---------------------------------------------------------------- App

const std::string App::kCaption = control::kCaption;

// Each book is decoded once, on first use, and then kept; scale 2 gets the dense book and any
// other value the plain one.
const FrameBook& App::frames(int scale) {
    if (scale == 2) {
        static const FrameBook dense{2};
        return dense;
    }
    static const FrameBook book;
    return book;
}

// The default screen at twice the size and density.
Screen dense_screen() {
    Screen s;
    s.width *= 2;
    s.height *= 2;
    s.scale = 2;
    return s;
}

// Unset or "1" gives the default screen and "2" the dense one; anything else fails.
Screen screen_from_env() {
    const std::string scale = env_or("SHORTSTROKE_E2E_SCALE", "1");
    if (scale == "2") return dense_screen();
    if (scale != "1") fail("SHORTSTROKE_E2E_SCALE=" + scale + ": not 1 or 2");
    return {};
}

// fail never returns, so the loop's end needs no return.
Desktop desktop_from_env() {
    const std::string name = env_or("SHORTSTROKE_E2E_DESKTOP", "bare");
    for (Desktop d : {Desktop::Bare, Desktop::Openbox, Desktop::Weston})
        if (name == name_of(d)) return d;
    fail("SHORTSTROKE_E2E_DESKTOP=" + name + ": not one of bare, openbox, weston");
}

// Any value not named falls through to "bare".
const char* name_of(Desktop d) {
    switch (d) {
    case Desktop::Openbox:
        return "openbox";
    case Desktop::Weston:
        return "weston";
    case Desktop::Bare:
        break;
    }
    return "bare";
}

namespace {

// The socket weston makes in shell_dir_; the program is told to use it.
constexpr const char* kWaylandSocket = "shortstroke-e2e";

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out{path};
    out << text;
    // Checked after writing, so a folder that cannot be written to fails here.
    if (!out) fail("cannot write " + path);
}

// The last title the program gave its toplevel, from the protocol log.
std::string wayland_title(const std::string& log) {
    const std::string call = ".set_title(\"";
    const auto at = log.rfind(call);
    if (at == std::string::npos) return "";
    const auto from = at + call.size();
    return log.substr(from, log.find("\")\n", from) - from);
}

}  // namespace

// Xvfb starts in the initializer list, then the connection to it, then the desktop, which needs
// both.
App::App(Desktop desktop, const Screen& screen) : desktop_{desktop}, xvfb_{screen} {
    x_.emplace(xvfb_.display());
    // What xrdb -merge would leave on a desktop set for twice the density.
    if (screen.scale == 2) x_->set_resources("Xft.dpi:\t192\n");
    // A bare server makes no folder, so shell_dir_ stays empty and the destructor removes nothing.
    if (desktop_ == Desktop::Bare) return;
    char dir[] = "/tmp/shortstroke-e2e-desktop-XXXXXX";  // mode 0700, as a Wayland runtime folder must be
    if (mkdtemp(dir) == nullptr) fail("cannot make a folder for the desktop");
    shell_dir_ = dir;
    if (desktop_ == Desktop::Openbox)
        start_openbox();
    else
        start_weston();
}

// The program ends first, then the desktop it was shown on, then the connection; the Xvfb server
// goes with the members after this body, and the folder with the desktop's sockets is removed
// last.
App::~App() {
    child_.reset();
    shell_.reset();
    x_.reset();
    if (!shell_dir_.empty()) std::filesystem::remove_all(shell_dir_);
}

void App::start_openbox() {
    // Windows placed in the middle, as without a manager; nothing animated.
    const std::string config = shell_dir_ + "/rc.xml";
    write_file(config, R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><animateIconify>no</animateIconify></theme>
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
</openbox_config>
)");
    // The XDG variables point at the temporary folder, so openbox reads only the rc.xml written
    // here.
    shell_.emplace(std::vector<std::string>{openbox_path(), "--config-file", config},
                   std::map<std::string, std::optional<std::string>>{
                       {"DISPLAY", xvfb_.display()}, {"XDG_CONFIG_HOME", shell_dir_}, {"XDG_CONFIG_DIRS", shell_dir_}});
    const auto until = Clock::now() + Seconds{20};
    // Polls every 10 ms until openbox announces itself, failing if it exits or 20 s pass.
    while (!x_->managed()) {
        if (!shell_->running() || Clock::now() > until) fail("openbox did not start: " + shell_->stderr_text());
        pause_for(Seconds{0.01});
    }
    // openbox announces itself before it has finished starting, and a window
    // mapped in between may never be managed (nor shown): it is ready once a
    // window of the harness's own, mapped again until it is, has been shown
    // through it.
    Display* dpy = x_->get();
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    // `mapped` starts at the clock's epoch, so the first pass maps the probe at once; after that
    // it is unmapped and mapped again every 0.5 s until openbox shows it.
    for (auto mapped = Clock::time_point{};; pause_for(Seconds{0.01})) {
        if (const auto i = x_->info(probe); i && i->viewable) break;
        if (!shell_->running() || Clock::now() > until) fail("openbox shows no window: " + shell_->stderr_text());
        if (Clock::now() - mapped > Seconds{0.5}) {
            XUnmapWindow(dpy, probe);
            XMapWindow(dpy, probe);
            XSync(dpy, False);
            mapped = Clock::now();
        }
    }
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
}

void App::start_weston() {
    // The pixman renderer: no GPU here. No idle blanking, no panel, no
    // on-screen keyboard, and windows shown at once as they are, without a
    // zoom or fade that no frame would match.
    const std::string config = shell_dir_ + "/weston.ini";
    write_file(config,
               "[core]\nidle-time=0\n"
               "[shell]\npanel-position=none\nanimation=none\nclose-animation=none\nstartup-animation=none\n"
               "focus-animation=none\n"
               "[input-method]\npath=\n");
    // The output's size: a 1024x768 screen at scale 1 gives an output of 824 by 568; a 2048x1536
    // screen at scale 2 gives 924 by 668 logical pixels.
    const Screen& s = xvfb_.screen();
    constexpr int kMargin = 100;
    // The output leaves a margin of the X screen all round, for the pointer
    // to be parked in and to leave the program's window upward or leftward.
    // A dense screen is an output of scale 2, its size given in logical pixels.
    shell_.emplace(std::vector<std::string>{weston_path(), "--backend=x11-backend.so",
                                            std::string{"--socket="} + kWaylandSocket, "--use-pixman",
                                            "--width=" + std::to_string((s.width - 2 * kMargin) / s.scale),
                                            "--height=" + std::to_string((s.height - 2 * kMargin) / s.scale),
                                            "--scale=" + std::to_string(s.scale), "--config=" + config},
                   std::map<std::string, std::optional<std::string>>{{"DISPLAY", xvfb_.display()},
                                                                     {"XDG_RUNTIME_DIR", shell_dir_},
                                                                     {"WAYLAND_DISPLAY", std::nullopt},
                                                                     {"WAYLAND_SOCKET", std::nullopt}});
    const auto until = Clock::now() + Seconds{20};
    // Ready when both the socket exists and weston's own window, found by its title's start, is
    // viewable.
    for (;;) {
        if (std::filesystem::exists(shell_dir_ + "/" + kWaylandSocket))
            if (auto w = x_->find_window("Weston Compositor", true))
                if (auto i = x_->info(*w); i && i->viewable) {
                    window_ = *w;
                    break;
                }
        if (!shell_->running() || Clock::now() > until) fail("weston did not start: " + shell_->stderr_text());
        pause_for(Seconds{0.01});
    }
    // Puts the output at the margin, then waits until the server reports it there; info_ holds the
    // output window's geometry until launch replaces it with the client's.
    XMoveWindow(x_->get(), window_, kMargin, kMargin);
    for (;;) {
        if (auto i = x_->info(window_); i && i->x == kMargin && i->y == kMargin) {
            info_ = *i;
            break;
        }
        if (Clock::now() > until) fail("weston's window did not move");
        pause_for(Seconds{0.01});
    }
}

// On weston the program has no X window of its own, so its place is found in the grabbed output by
// the colours of its border. The result is the border's top-left pixel, in coordinates within
// weston's window.
std::optional<std::pair<int, int>> App::find_client() const {
    const auto img = x_->grab(window_, 0, 0, info_.width, info_.height);
    if (!img) return std::nullopt;
    using Rgb = std::array<std::uint8_t, 3>;
    const auto near = [](const Rgb& a, const Rgb& b) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 4) return false;
        return true;
    };
    // The sunken border's top-left and top-right corners, at the output's scale.
    const Rgb shadow{128, 128, 128}, dark{64, 64, 64}, face{212, 208, 200}, light{255, 255, 255};
    // The pattern is checked at the output's scale: each offset is in logical pixels times k.
    const int k = xvfb_.screen().scale;
    const int right = 515 * k;
    // Rows and columns stop where the rightmost sample would leave the image; the first match in
    // reading order wins.
    for (int y = 0; y + 2 * k < img->height; ++y)
        for (int x = 0; x + right < img->width; ++x)
            if (near(img->at(x, y), shadow) && near(img->at(x + k, y + k), dark) && near(img->at(x, y + k), shadow) &&
                near(img->at(x + 2 * k, y + k), dark) && near(img->at(x + right - k, y + k), face) &&
                near(img->at(x + right, y + k), light))
                return std::pair{x, y};
    return std::nullopt;
}

void App::launch(const std::map<std::string, std::optional<std::string>>& env) {
    // Decoding a book takes time; done here, it delays no recording.
    frames(xvfb_.screen().scale);  // decoded before the clock starts
    // The scale comes from the screen, not from the environment the tests run in.
    std::map<std::string, std::optional<std::string>> all{
        {"SDL_VIDEODRIVER", std::nullopt}, {"SHORTSTROKE_SCALE", std::nullopt}, {"GDK_SCALE", std::nullopt}};
    if (desktop_ == Desktop::Weston) {
        // Weston takes the pointer's moves inside its window as relative ones:
        // the first move must enter it from outside to land where it is sent.
        park_weston_pointer();
        all.insert({{"DISPLAY", std::nullopt},
                    {"WAYLAND_DISPLAY", kWaylandSocket},
                    {"XDG_RUNTIME_DIR", shell_dir_},
                    {"WAYLAND_DEBUG", "1"}});  // the log shows the toplevel's title
    } else {
        // The window opens centred; a pointer already over it would give the
        // program an entry movement and with it a pointer pace.
        x_->warp(0, 0);
        all.insert({{"DISPLAY", xvfb_.display()}, {"WAYLAND_DISPLAY", std::nullopt}});
    }
    // The caller's entries go in last, so they override the defaults above, including unsetting
    // one with nullopt.
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> argv{program_path()};
    // A launcher, when named, runs the program as its first argument.
    if (const auto launcher = launcher_path(); !launcher.empty()) argv.insert(argv.begin(), launcher);
    child_.emplace(argv, all);
    // Polls every 2 ms for up to 20 s until the window is found, failing sooner if the program
    // ends first.
    const auto until = Clock::now() + Seconds{20};
    for (;;) {
        if (desktop_ == Desktop::Weston) {
            if (const auto at = find_client()) {
                const auto output = x_->info(window_);
                if (!output) fail("weston's window is gone");
                // On weston the scale is the output's, and the client's size is fixed in logical
                // pixels; the title comes from the protocol log on stderr, and there are no size
                // hints to read.
                scale_ = xvfb_.screen().scale;
                info_ = *output;
                info_.x += at->first;
                info_.y += at->second;
                info_.width = control::kClientWidth * scale_;
                info_.height = control::kClientHeight * scale_;
                info_.wm_name = info_.net_wm_name = wayland_title(child_->stderr_text());
                info_.has_min = info_.has_max = false;
                // Here the drawing area's offsets are within weston's window, since window_ stays
                // the output.
                area_x_ = at->first + kAreaX * scale_;
                area_y_ = at->second + kAreaY * scale_;
                break;
            }
        } else if (auto w = x_->find_window(kCaption)) {
            if (auto i = x_->info(*w); i && i->viewable) {
                window_ = *w;
                info_ = *i;
                // On X the scale is guessed from the window's width: at least twice the client's
                // width means scale 2.
                scale_ = info_.width >= 2 * control::kClientWidth ? 2 : 1;
                area_x_ = kAreaX * scale_;
                area_y_ = kAreaY * scale_;
                break;
            }
        }
        if (!child_->running())
            fail("the program ended before its window appeared, status " +
                 std::to_string(*child_->wait_exit(Seconds{0})) + ", stderr: " + stderr_text());
        if (Clock::now() > until) {
            const auto w = x_->find_window(kCaption);
            fail("no window captioned \"" + kCaption + "\" appeared" + (w ? " (one is there, not viewable)" : "") +
                 "; the program's stderr: " + stderr_text());
        }
        pause_for(Seconds{0.002});
    }
    // Focused, so that keys sent through xdotool reach the program.
    x_->focus(window_);
}

void App::park_weston_pointer() const {
    // Weston draws its pointer where the X pointer last was in its window; it
    // goes to the output's bottom-right corner, where all of it but its tip
    // lies off the output. It enters weston's window from outside, so weston
    // takes the place as it is, and leaves it again, so that the next move
    // enters from outside too.
    const auto output = x_->info(window_);
    if (!output) fail("weston's window is gone");
    // The output's last pixel, in screen coordinates.
    xdo({"mousemove", std::to_string(output->x + output->width - 1), std::to_string(output->y + output->height - 1)});
    // The screen's last pixel lies in the margin, outside weston's window.
    x_->warp(xvfb_.screen().width - 1, xvfb_.screen().height - 1);
}

// The protocol log weston runs need is stripped, so checks for "nothing said" see only what the
// program wrote itself.
std::string App::stderr_text() const { return without_protocol_log(child_->stderr_text()); }

// On X the window gets the window manager's close request; on weston, where the program draws its
// own title bar, its close button is clicked instead.
void App::close() const {
    if (desktop_ != Desktop::Weston) {
        x_->request_close(window_);
        return;
    }
    // The program's own title bar: 24 pixels high over the client area, its
    // close button at the right end (logical pixels).
    move(info_.width / scale_ - kAreaX - 16, -kAreaY - 12);
    click();
}

// "" while the program runs; otherwise its status and its stripped stderr.
std::string App::ended() {
    if (!child_) return "not started";
    const auto status = child_->wait_exit(Seconds{0});
    if (!status) return "";
    return "the program ended with status " + std::to_string(*status) + ", stderr: " + stderr_text();
}

void App::wait_running() {
    // wait_for stops at frame 1 or at the timeout, so the last run says which happened.
    const Recording r = wait_for(1, Seconds{20});
    if (r.shown.empty() || r.shown.back().slot != 1) fail("the animation did not reach frame 1: " + r.describe());
}

const char* name_of(Phase p) {
    switch (p) {
    case Phase::Loading:
        return "Loading";
    case Phase::Running:
        return "Running";
    case Phase::Stopped:
        return "Stopped";
    case Phase::RunningBackward:
        return "RunningBackward";
    case Phase::DriveMode:
        return "DriveMode";
    case Phase::FullPace:
        return "FullPace";
    }
    return "?";
}

const char* name_of(Ending e) {
    switch (e) {
    case Ending::Escape:
        return "Escape";
    case Ending::DoubleClick:
        return "DoubleClick";
    case Ending::CloseControl:
        return "CloseControl";
    case Ending::Sigterm:
        return "Sigterm";
    case Ending::Sigint:
        return "Sigint";
    }
    return "?";
}

void App::start_in(Phase phase) {
    // SHORTSTROKE_TEST_HOLD_LOADING is passed to the program; the harness then waits up to 10 s
    // for the first matched frame and requires it to be frame 0.
    if (phase == Phase::Loading) {
        launch({{"SHORTSTROKE_TEST_HOLD_LOADING", "1"}});
        // record always adds a sample before calling the stop test, so shown is never empty here.
        const Recording r = record(Seconds{10}, [](const Recording& r) { return r.shown.back().slot >= 0; });
        if (r.shown.back().slot != 0) fail("frame 0 did not appear: " + r.describe());
        return;
    }
    launch();
    wait_running();
    // Every other phase starts from a running animation at frame 1; Running needs nothing more.
    switch (phase) {
    case Phase::Stopped:
        stop();
        break;
    case Phase::RunningBackward:
        key("minus");
        break;
    case Phase::DriveMode:
        enter_drive_mode();
        break;
    case Phase::FullPace:
        // A pointer has to move within the picture to be seen; it comes to rest
        // on the top-left pixel, where each frame is held one refresh.
        move(8, 8);
        move(0, 0);
        break;
    default:
        break;
    }
}

void App::enter_drive_mode() {
    // A click at the picture's middle, then a move 28 pixels down; drive mode counts as entered
    // once one frame holds for 0.6 s within 10 s.
    move(256, 192);
    click();
    move(256, 220);
    if (!settle(Seconds{0.6}, Seconds{10})) fail("drive mode did not come to rest");
}

void App::end_by(Ending ending) {
    switch (ending) {
    case Ending::Escape:
        key("Escape");
        break;
    case Ending::DoubleClick:
        move(256, 192);
        // Two clicks of button 1, 80 ms apart, at the picture's middle.
        xdo({"click", "--repeat", "2", "--delay", "80", "1"});
        break;
    case Ending::CloseControl:
        close();
        break;
    case Ending::Sigterm:
        // Signals go to the program itself, not through its window.
        child_->signal(SIGTERM);
        break;
    case Ending::Sigint:
        child_->signal(SIGINT);
        break;
    }
}

// "" only when the program exited with status 0 and wrote nothing but protocol log to stderr; a
// program still running at the timeout gets a message naming it.
std::string App::clean_end(Seconds timeout) {
    if (!wait_exit(timeout)) {
        std::ostringstream out;
        out << "still running " << timeout.count() << " s after the end request";
        return out.str();
    }
    if (*wait_exit(Seconds{0}) == 0 && stderr_text().empty()) return "";
    return ended();
}

// For a program expected to fail: "" only when it exits with status 1 and its stderr is exactly
// one line ending in a newline, such as "error\n"; "a\nb\n" or status 2 does not pass. A program
// still running gets clean_end's message. `line`, when given, receives the stderr.
std::string App::failed_end(Seconds timeout, std::string* line) {
    const auto status = wait_exit(timeout);
    if (!status) return clean_end(Seconds{0});
    const std::string err = stderr_text();
    note("status " + std::to_string(*status) + ", stderr: " + err);
    if (line != nullptr) *line = err;
    if (*status == 1 && std::count(err.begin(), err.end(), '\n') == 1 && err.back() == '\n') return "";
    return ended();
}

std::optional<Image> App::grab_client() const {
    // The whole client area, the drawing area plus its margins, in window_'s coordinates.
    return x_->grab(window_, area_x_ - kAreaX * scale_, area_y_ - kAreaY * scale_, info_.width, info_.height);
}

// A strip `logical_height` logical pixels high right above the client area, such as a title bar
// the program draws.
std::optional<Image> App::grab_above_client(int logical_height) const {
    return x_->grab(window_, area_x_ - kAreaX * scale_, area_y_ - (kAreaY + logical_height) * scale_, info_.width,
                    logical_height * scale_);
}

// The drawing area only, at the current scale.
std::optional<Image> App::grab_area() const {
    const int width = FrameBook::kWidth * scale_, height = FrameBook::kHeight * scale_;
    auto img = x_->grab(window_, area_x_, area_y_, width, height);
    // On X a failed grab may mean the window was replaced: a different viewable window now bearing
    // the caption becomes window_, and the grab is tried once more.
    if (img || desktop_ == Desktop::Weston) return img;
    const auto w = x_->find_window(kCaption);
    const auto i = w && *w != window_ ? x_->info(*w) : std::nullopt;
    if (!i || !i->viewable) return img;
    window_ = *w;
    info_ = *i;
    return x_->grab(window_, area_x_, area_y_, width, height);
}

FrameBook::Match App::frame() const {
    const auto img = grab_area();
    // A grab that gave nothing is recorded as no picture, with distance 0.
    return img ? frames(scale_).identify(*img) : FrameBook::Match{FrameBook::kNoPicture, 0};
}

// The first sample is taken while the program is still stopped; SIGCONT goes out when the stop
// test first runs, right after it, so the recording spans the moment it resumes.
Recording App::record_resumed(Seconds duration, const std::function<bool(const Recording&)>& stop) {
    bool paused = true;
    return record(duration, [&](const Recording& r) {
        if (paused) child_->signal(SIGCONT);
        paused = false;
        // An empty stop test never ends the recording early.
        return stop && stop(r);
    });
}

// Samples the frame about every millisecond plus the grab's own time; equal samples in a row
// become one run with its first and last time and its count. It ends when the stop test holds or
// the duration has passed, so there is always at least one run.
Recording App::record(Seconds duration, const std::function<bool(const Recording&)>& stop) const {
    Recording r;
    r.start = Clock::now();
    const auto until = r.start + duration;
    for (;;) {
        const auto m = frame();
        const auto now = Clock::now();
        // With SHORTSTROKE_E2E_DUMP set, each unmatched sample is noted, and the first five client
        // images per process are written as PPM files.
        if (m.slot < 0 && std::getenv("SHORTSTROKE_E2E_DUMP")) {
            static int n = 0;
            const auto img = grab_client();
            note("unmatched sample, distance " + std::to_string(m.distance) + (img ? "" : " (no image)"));
            if (img && n < 5) {
                std::ofstream out{"/tmp/e2e-dump-" + std::to_string(n++) + ".ppm"};
                out << "P6\n" << img->width << ' ' << img->height << "\n255\n";
                out.write(reinterpret_cast<const char*>(img->rgb.data()), static_cast<long>(img->rgb.size()));
            }
        }
        const Seconds t = now - r.start;
        if (!r.shown.empty() && r.shown.back().slot == m.slot) {
            r.shown.back().last = t;
            ++r.shown.back().samples;
        } else {
            r.shown.push_back({m.slot, t, t, 1});
        }
        if ((stop && stop(r)) || now >= until) break;
        // Leave the cores to the program and the server between samples.
        pause_for(Seconds{0.001});
    }
    return r;
}

// Returns the slot once a matched frame has been seen unchanged for `quiet`, or nullopt at the
// timeout.
std::optional<int> App::settle(Seconds quiet, Seconds timeout) const {
    const Recording r = record(timeout, [quiet](const Recording& r) {
        const auto& last = r.shown.back();
        return last.slot >= 0 && last.last - last.first >= quiet;
    });
    const auto& last = r.shown.back();
    // record may have stopped on the timeout, so the last run is checked again.
    if (last.slot >= 0 && last.last - last.first >= quiet) return last.slot;
    return std::nullopt;
}

// Ends at the first sample showing `slot`, or at the timeout; the caller checks which.
Recording App::wait_for(int slot, Seconds timeout) const {
    return record(timeout, [slot](const Recording& r) { return r.shown.back().slot == slot; });
}

// xdotool gets 10 s; a timeout or a nonzero status fails, and the Child's destructor then ends it.
void App::xdo(const std::vector<std::string>& args) const {
    const auto c = xdo_async(args);
    const auto status = c->wait_exit(Seconds{10});
    if (!status || *status != 0) fail("xdotool failed: " + c->stderr_text());
}

namespace {

// Keysyms separated by spaces become separate arguments: "ctrl+a Escape" gives key, ctrl+a,
// Escape.
std::vector<std::string> key_args(const std::string& keysyms) {
    std::vector<std::string> args{"key"};
    std::istringstream in{keysyms};
    for (std::string k; in >> k;) args.push_back(k);
    return args;
}

}  // namespace

void App::key(const std::string& keysyms) const { xdo(key_args(keysyms)); }

// Only DISPLAY is set, to this server; the caller owns the child, and destroying it ends the child
// if it still runs.
std::unique_ptr<Child> App::xdo_async(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{xdotool_path()};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<Child>(argv,
                                   std::map<std::string, std::optional<std::string>>{{"DISPLAY", xvfb_.display()}});
}

std::unique_ptr<Child> App::key_async(const std::string& keysyms) const { return xdo_async(key_args(keysyms)); }

// The space key stops the animation; the frame it stops on is returned.
int App::stop() const {
    key("space");
    // A stop shows when a frame outlasts three holds at the start pace.
    const auto f = settle(Seconds{0.7}, Seconds{10});
    if (!f) fail("the animation did not stop after a step key");
    return *f;
}

int App::edge_differences() const {
    // Weston draws its pointer into the output that is read back: onto the
    // picture with it, away from the edge.
    if (desktop_ == Desktop::Weston) {
        move(256, 192);
        std::this_thread::sleep_for(Seconds{0.1});
    }
    // -1 when the client area cannot be grabbed.
    const auto client = grab_client();
    if (!client) return -1;
    return edge::differences(scale_, [&](int x, int y) {
        const auto p = client->at(x, y);
        return edge::Rgb{p[0], p[1], p[2]};
    });
}

// For example, at scale 2 the logical point (10, 5) lies at info_.x + (kAreaX + 10) * 2, info_.y +
// (kAreaY + 5) * 2.
std::pair<int, int> App::on_screen(int x, int y) const {
    // The top-left device pixel of the logical one.
    return {info_.x + (kAreaX + x) * scale_, info_.y + (kAreaY + y) * scale_};
}

void App::move(int x, int y) const {
    const auto want = on_screen(x, y);
    xdo({"mousemove", std::to_string(want.first), std::to_string(want.second)});
    // A move that did not land would leave a test reading the wrong thing.
    const auto until = Clock::now() + Seconds{1};
    // Polls without sleeping for up to 1 s until the server reports the pointer exactly there.
    while (x_->pointer() != want)
        if (Clock::now() > until) {
            const auto [px, py] = x_->pointer();
            fail("the pointer did not move to " + std::to_string(x) + "," + std::to_string(y) + " (" +
                 std::to_string(want.first) + "," + std::to_string(want.second) + " on the screen); it is at " +
                 std::to_string(px) + "," + std::to_string(py));
        }
}

// Unlike move, nothing checks where the pointer lands.
std::unique_ptr<Child> App::move_async(int x, int y) const {
    const auto at = on_screen(x, y);
    return xdo_async({"mousemove", std::to_string(at.first), std::to_string(at.second)});
}

// Clicks button 1 wherever the pointer is.
void App::click() const { xdo({"click", "1"}); }

void App::kill_server(int sig) {
    // The harness's own connection is closed before the server is signalled, so no later call on
    // it meets a dead server.
    x_.reset();
    xvfb_.server().signal(sig);
}

void App::kill_desktop(int sig) {
    // Only a run under openbox or weston has a desktop process to signal.
    if (!shell_) fail("no desktop to end on a bare X server");
    shell_->signal(sig);
}

}  // namespace e2e
