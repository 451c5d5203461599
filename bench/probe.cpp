// bench probe: starts one animation program on the X display in $DISPLAY and
// watches the screen to measure it. It finds the program's window, names the
// frame on screen by comparing it with the eighteen reference pictures, and
// notes every change the X server reports through the DAMAGE extension.
//
//   probe [options] -- command args...
//     --refs DIR        reference pictures: DIR/frameNN.jpg, or DIR/frameNN.ppm
//     --scale 2         the pictures are 1024x768 (the program at scale 2); 1 by default
//     --offset X,Y      where the picture lies in the window's client area
//     --border          find it inside a sunken 2-pixel border anywhere in the
//                       window (a compositor's output window, say)
//     --seconds S       how long to watch the animation once it runs (10)
//     --corner          rest the pointer on the picture's top-left pixel
//     --move            keep the pointer moving near that corner (endurance)
//     --keys N          then send N run-backward / run-forward keys and time them
//     --rss-every S     print the resident memory every S seconds
//     --server PID      also report the CPU of this process (the X server)
//     --unset NAME      start the program without NAME in its environment
//                       (DISPLAY, for a Wayland client that the probe still
//                       watches on the X display), with no program between
//     --inspect S       only start the program, let it run S seconds and report
//                       what it holds (below) and its CPU after the first
//                       second: for a program whose window the probe cannot
//                       see (on a compositor with no output window)
//     --trace           also report where the start-up's time went: when the
//                       window was seen, CPU to the first frame (the program's
//                       and the X server's), the shared objects mapped, and the
//                       program's own stamps read from its stderr
//                       ("shortstroke-startup PHASE SECONDS" on the steady
//                       clock, as shortstroke prints them with
//                       SHORTSTROKE_TRACE_STARTUP=1)
//
// It prints one line of name=value pairs; times in ms, CPU in s, memory in kB.
// Every run ends with what the program holds: resident memory, the X
// connections the X server has from its process and the bytes of the pixmaps
// they own there (X-Resource extension), whether it maps Wayland's client
// library, and which OpenGL, EGL or Mesa driver objects it maps.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSlots = 18;
// The picture's size, and the spacing of the pixels compared: 512x384 every
// 4 pixels, or at scale 2 (--scale) 1024x768 every 8, as many samples.
int scale = 1, frame_w = 512, frame_h = 384, grid = 4;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

pid_t g_child = 0;       // the program measured, ended with the probe
int g_shm_id = -1;       // the screen grabs' shared memory, removed with the probe
int g_shm_major = 0;     // the MIT-SHM extension's request code
int g_damage_error = 0;  // the DAMAGE extension's first error code

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "probe: %s\n", why.c_str());
    if (g_child > 0) kill(g_child, SIGKILL);
    if (g_shm_id >= 0) shmctl(g_shm_id, IPC_RMID, nullptr);
    std::exit(2);
}

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// X errors. Other clients' windows come and go, move and unmap while the
// probe looks at them or at the screen where they lie: errors about a window
// or an area that is no longer there are expected. Any other error means the
// probe cannot measure, and ends it, named.
int on_x_error(Display* dpy, XErrorEvent* e) {
    if (e->error_code == BadWindow || e->error_code == BadDrawable || e->error_code == BadMatch) return 0;
    if (g_damage_error > 0 && e->error_code == g_damage_error + BadDamage) return 0;  // a destroyed window's damage
    char text[160];
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    if (e->request_code == g_shm_major)
        die(std::string{"the X server cannot share memory with the probe (MIT-SHM request "} +
            std::to_string(e->minor_code) + ": " + text + "); is it on another machine or in another IPC namespace?");
    die(std::string{"X error: "} + text + " (request " + std::to_string(e->request_code) + "." +
        std::to_string(e->minor_code) + ")");
}

std::vector<unsigned char> read_file(const std::string& path) {
    std::ifstream f{path, std::ios::binary};
    if (!f) die("cannot read " + path);
    return {std::istreambuf_iterator<char>{f}, {}};
}

// One reference picture as packed RGB.
std::vector<unsigned char> load_ref(const std::string& dir, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%02d", slot);
    if (FILE* f = std::fopen((dir + name + ".ppm").c_str(), "rb")) {
        int w = 0, h = 0, max = 0;
        if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) != 3 || w != frame_w || h != frame_h) die("bad ppm");
        std::fgetc(f);
        std::vector<unsigned char> rgb(frame_w * frame_h * 3);
        if (std::fread(rgb.data(), 1, rgb.size(), f) != rgb.size()) die("short ppm");
        std::fclose(f);
        return rgb;
    }
    auto jpeg = read_file(dir + name + ".jpg");
    tjhandle tj = tjInitDecompress();
    std::vector<unsigned char> rgb(frame_w * frame_h * 3);
    if (tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), frame_w, frame_w * 3, frame_h, TJPF_RGB, 0) != 0)
        die("cannot decode reference " + std::to_string(slot));
    tjDestroy(tj);
    return rgb;
}

struct Proc {
    pid_t pid;
    // User and system seconds of every living thread, to the nanosecond
    // (the scheduler's own count; /proc/PID/stat counts in 10 ms ticks).
    double cpu() const {
        double sum = 0;
        const std::string dir = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& task :
             std::filesystem::directory_iterator{dir, std::filesystem::directory_options::skip_permission_denied}) {
            std::ifstream f{task.path() / "schedstat"};
            double ns = 0;
            if (f >> ns) sum += ns / 1e9;
        }
        return sum;
    }
    // How often its threads went to sleep and were woken: the voluntary
    // context switches of every living thread.
    long long wake_ups() const {
        long long sum = 0;
        const std::string dir = "/proc/" + std::to_string(pid) + "/task";
        for (const auto& task :
             std::filesystem::directory_iterator{dir, std::filesystem::directory_options::skip_permission_denied}) {
            std::ifstream f{task.path() / "status"};
            for (std::string line; std::getline(f, line);)
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::atoll(line.c_str() + 24);
        }
        return sum;
    }
    long status_kb(const char* key) const {
        std::ifstream f{"/proc/" + std::to_string(pid) + "/status"};
        std::string line;
        while (std::getline(f, line))
            if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
        return -1;
    }
    bool alive() const { return waitpid(pid, nullptr, WNOHANG) == 0; }
};

struct Watcher {
    Display* dpy;
    Window root;
    XShmSegmentInfo shm{};
    XImage* img = nullptr;
    std::vector<std::vector<unsigned char>> refs;

    explicit Watcher(const std::string& refdir) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) die("cannot open the display");
        root = DefaultRootWindow(dpy);
        XSetErrorHandler(on_x_error);
        // The screen is read through shared memory: fast enough to name a
        // frame between two at 60 frames/s.
        int shm_event = 0, shm_error = 0;
        if (!XQueryExtension(dpy, "MIT-SHM", &g_shm_major, &shm_event, &shm_error))
            die("the X server has no MIT-SHM extension (shared memory), which the probe reads the screen with");
        img = XShmCreateImage(dpy, DefaultVisual(dpy, 0), DefaultDepth(dpy, 0), ZPixmap, nullptr, &shm, frame_w,
                              frame_h);
        if (!img) die("cannot make a shared-memory image (MIT-SHM) of the screen's visual");
        shm.shmid = g_shm_id = shmget(IPC_PRIVATE, img->bytes_per_line * img->height, IPC_CREAT | 0600);
        if (shm.shmid < 0) die(system_error("cannot make a shared-memory segment for the screen grabs"));
        void* mem = shmat(shm.shmid, nullptr, 0);
        if (mem == reinterpret_cast<void*>(-1)) die(system_error("cannot attach the shared-memory segment"));
        shm.shmaddr = img->data = static_cast<char*>(mem);
        shm.readOnly = False;
        if (!XShmAttach(dpy, &shm)) die("Xlib cannot attach the shared-memory segment (MIT-SHM)");
        XSync(dpy, False);  // an error from the server's side of the attach ends the probe here
        shmctl(shm.shmid, IPC_RMID, nullptr);
        g_shm_id = -1;
        for (int s = 0; s < kSlots; ++s) refs.push_back(load_ref(refdir, s));
    }

    // The newest mapped top-level window big enough to hold the picture.
    Window find(int& x, int& y) const {
        Window r, p, *kids = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (!XQueryTree(dpy, root, &r, &p, &kids, &n)) return 0;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, kids[i], &a) || a.map_state != IsViewable) continue;
            if (a.width < frame_w || a.height < frame_h) continue;
            Window child;
            XTranslateCoordinates(dpy, kids[i], root, 0, 0, &x, &y, &child);
            found = kids[i];
        }
        if (kids) XFree(kids);
        return found;
    }

    Clock::time_point grabbed;  // when the last grab's picture came back

    // Nearest reference to the screen at (x, y), and its mean difference per
    // channel. With `reject_above`, a picture that a sparse look finds that far
    // from every reference is no frame (an empty window, say): -1 at once.
    int identify(int x, int y, double& dist, double reject_above = 0) {
        const bool got = XShmGetImage(dpy, root, img, x, y, AllPlanes);
        grabbed = Clock::now();
        dist = 1e9;
        if (!got) return -1;
        if (reject_above > 0 && nearest(4 * grid, dist) >= 0 && dist > reject_above) return -1;
        return nearest(grid, dist);
    }

    // The reference nearest to the grabbed picture, looking at every
    // `step`-th pixel of every `step`-th row.
    int nearest(int step, double& dist) const {
        const int rs = img->red_mask == 0xff0000 ? 16 : 0, bs = rs == 16 ? 0 : 16;
        int best = -1;
        double best_d = 1e18;
        for (int s = 0; s < kSlots; ++s) {
            long sum = 0, n = 0;
            const auto& ref = refs[s];
            for (int yy = 1; yy < frame_h; yy += step) {
                const auto* row = reinterpret_cast<const uint32_t*>(img->data + yy * img->bytes_per_line);
                const unsigned char* rr = &ref[yy * frame_w * 3];
                for (int xx = 1; xx < frame_w; xx += step, ++n) {
                    const uint32_t px = row[xx];
                    sum += std::abs(int((px >> rs) & 255) - rr[xx * 3]) +
                           std::abs(int((px >> 8) & 255) - rr[xx * 3 + 1]) +
                           std::abs(int((px >> bs) & 255) - rr[xx * 3 + 2]);
                }
            }
            const double d = double(sum) / (n * 3);
            if (d < best_d) best_d = d, best = s;
        }
        dist = best_d;
        return best;
    }

    // The top-left corner of the program's sunken border (two shadow tones
    // above and to the left, light at the right) in the area (x, y, w, h) of
    // the root, relative to the area; false if it is not there yet.
    bool find_border(int x, int y, int w, int h, int& bx, int& by) const {
        XImage* all = XGetImage(dpy, root, x, y, w, h, AllPlanes, ZPixmap);
        if (!all) return false;
        // Read straight from the image where it is 32 bits a pixel: a call a
        // pixel over a compositor's whole output takes milliseconds, during
        // which the probe would not see the frame arrive.
        const bool direct = all->bits_per_pixel == 32 && all->byte_order == LSBFirst;
        const auto rgb = [all, direct](int px, int py) -> unsigned long {
            if (!direct) return XGetPixel(all, px, py) & 0xffffff;
            std::uint32_t v;
            std::memcpy(&v, all->data + static_cast<std::ptrdiff_t>(py) * all->bytes_per_line + px * 4, 4);
            return v & 0xffffff;
        };
        const int k = scale, right = 515 * k;  // a logical pixel is k device pixels
        bool found = false;
        for (int yy = 0; yy + 2 * k < h && !found; ++yy)
            for (int xx = 0; xx + right < w && !found; ++xx)
                if (rgb(xx, yy) == 0x808080 && rgb(xx + k, yy + k) == 0x404040 && rgb(xx, yy + k) == 0x808080 &&
                    rgb(xx + right - k, yy + k) == 0xd4d0c8 && rgb(xx + right, yy + k) == 0xffffff)
                    bx = xx, by = yy, found = true;
        XDestroyImage(all);
        return found;
    }

    void pointer(int x, int y) {
        XTestFakeMotionEvent(dpy, 0, x, y, CurrentTime);
        XFlush(dpy);
    }
    void key(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(dpy, sym);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        XFlush(dpy);
    }
};

int cycle_step(int a, int b) {
    int d = ((b - a) % kSlots + kSlots) % kSlots;
    return d > kSlots / 2 ? d - kSlots : d;
}

double median(std::vector<double> v) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))];
}

// The shared objects a process has mapped, by path.
std::set<std::string> mapped_objects(pid_t pid) {
    std::set<std::string> objects;
    std::ifstream maps{"/proc/" + std::to_string(pid) + "/maps"};
    std::string line;
    while (std::getline(maps, line))
        if (const auto slash = line.find('/');
            slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            objects.insert(line.substr(slash));
    return objects;
}

// What the X server holds for a process: its connections, known by the
// process id the server takes from each local connection, and the bytes of
// the pixmaps they own. Pixmaps live in the server's memory, not in the
// program's: a program that keeps its frames there looks small by its own
// resident memory alone. -1 where the server cannot tell.
struct XHoldings {
    long connections = -1;
    long pixmap_kb = -1;
};

XHoldings x_holdings(Display* dpy, pid_t pid) {
    int event = 0, error = 0, major = 0, minor = 0;
    XHoldings held;
    // Client ids with their processes came with version 1.2.
    if (dpy == nullptr || !XResQueryExtension(dpy, &event, &error) || !XResQueryVersion(dpy, &major, &minor) ||
        major * 100 + minor < 102)
        return held;
    XResClientIdSpec every_client{None, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(dpy, 1, &every_client, &count, &ids) != Success) return held;
    unsigned long bytes = 0;
    held.connections = 0;
    for (long k = 0; k < count; ++k) {
        unsigned long client_bytes = 0;
        if (XResGetClientPid(&ids[k]) != pid) continue;
        ++held.connections;
        if (XResQueryClientPixmapBytes(dpy, ids[k].spec.client, &client_bytes)) bytes += client_bytes;
    }
    XResClientIdsDestroy(count, ids);
    held.pixmap_kb = static_cast<long>(bytes / 1024);
    return held;
}

// The objects that draw with OpenGL or EGL, or are a Mesa driver, by file
// name, comma-separated; "none".
std::string graphics_objects(const std::set<std::string>& objects) {
    static const char* const kPrefixes[] = {"libEGL", "libGL", "libglapi", "libgbm", "libgallium", "libLLVM"};
    std::string found;
    for (const auto& path : objects) {
        const std::string name = std::filesystem::path{path}.filename();
        const bool graphics = std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                                          [&](const char* p) { return name.rfind(p, 0) == 0; }) ||
                              name.find("_dri.so") != std::string::npos;
        if (graphics) found += (found.empty() ? "" : ",") + name;
    }
    return found.empty() ? "none" : found;
}

// The fields every run ends with; `rss_peak_kb` is the kernel's high-water
// mark, and the pixmaps are added to it in `rss_peak_plus_pixmaps_kb`.
void print_holdings(Display* dpy, pid_t pid, long rss_peak_kb) {
    const XHoldings held = x_holdings(dpy, pid);
    const auto objects = mapped_objects(pid);
    const bool wayland = std::any_of(objects.begin(), objects.end(), [](const std::string& path) {
        return std::filesystem::path{path}.filename().string().rfind("libwayland-client", 0) == 0;
    });
    std::printf(" x_connections=%ld pixmap_kb=%ld wayland_client=%d graphics_objects=%s rss_peak_kb=%ld",
                held.connections, held.pixmap_kb, wayland ? 1 : 0, graphics_objects(objects).c_str(), rss_peak_kb);
    if (held.pixmap_kb >= 0) std::printf(" rss_peak_plus_pixmaps_kb=%ld", rss_peak_kb + held.pixmap_kb);
}

// Starts the command the way a launcher would, without copying the probe
// (its reference pictures are some megabytes): posix_spawn returns once the
// child has called exec.
std::vector<std::string> g_unset;  // --unset
pid_t start_program(char** command, const posix_spawn_file_actions_t* actions) {
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view var{*e};
        if (std::none_of(g_unset.begin(), g_unset.end(),
                         [&](const std::string& name) { return var.substr(0, var.find('=')) == name; }))
            env.push_back(*e);
    }
    env.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, command[0], actions, nullptr, command, env.data()) != 0)
        die(std::string{"cannot start "} + command[0]);
    g_child = pid;
    return pid;
}

// Asks the program to end (SIGTERM), and ends it if it has not within 2 s.
void end_program(const Proc& proc) {
    kill(proc.pid, SIGTERM);
    for (int w = 0; w < 200 && proc.alive(); ++w) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (proc.alive()) {
        kill(proc.pid, SIGKILL);
        waitpid(proc.pid, nullptr, 0);
    }
}

// --inspect: the program left to run for `seconds`, its CPU counted after
// its start-up (the first second, or half of a shorter time), then what it
// holds. The X server, where there is one, is asked about its connections.
int inspect(double seconds, char** command) {
    Display* dpy = XOpenDisplay(nullptr);
    Proc proc{start_program(command, nullptr)};
    const auto run_for = [&](double s) {
        const auto until = Clock::now() + std::chrono::duration<double>(s);
        while (Clock::now() < until) {
            if (!proc.alive()) die("the program ended while inspected");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const double settle = std::min(1.0, seconds / 2);
    run_for(settle);
    const double cpu0 = proc.cpu();
    const auto t0 = Clock::now();
    run_for(seconds - settle);
    const double counted_s = ms_since(t0) / 1000;
    std::printf("seconds=%.2f cpu_per_s=%.4f rss_end_kb=%ld", counted_s, (proc.cpu() - cpu0) / counted_s,
                proc.status_kb("VmRSS:"));
    print_holdings(dpy, proc.pid, proc.status_kb("VmHWM:"));
    std::printf("\n");
    std::fflush(stdout);
    end_program(proc);
    if (dpy != nullptr) XCloseDisplay(dpy);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string refdir = "assets/frames";
    int offx = 0, offy = 0, keys = 0;
    pid_t server = 0;
    double seconds = 10, rss_every = 0, threshold = 12, inspect_seconds = 0;
    bool corner = false, move = false, border = false, trace = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") break;
        const bool flag = a == "--corner" || a == "--move" || a == "--border" || a == "--trace";
        if (i + 1 >= argc && !flag) die("option " + a + " needs a value");
        if (a == "--refs")
            refdir = argv[++i];
        else if (a == "--offset")
            std::sscanf(argv[++i], "%d,%d", &offx, &offy);
        else if (a == "--scale")
            scale = std::atoi(argv[++i]) == 2 ? 2 : 1;
        else if (a == "--seconds")
            seconds = std::atof(argv[++i]);
        else if (a == "--keys")
            keys = std::atoi(argv[++i]);
        else if (a == "--inspect")
            inspect_seconds = std::atof(argv[++i]);
        else if (a == "--rss-every")
            rss_every = std::atof(argv[++i]);
        else if (a == "--threshold")
            threshold = std::atof(argv[++i]);
        else if (a == "--server")
            server = std::atoi(argv[++i]);
        else if (a == "--unset")
            g_unset.emplace_back(argv[++i]);
        else if (a == "--corner")
            corner = true;
        else if (a == "--border")
            border = true;
        else if (a == "--trace")
            trace = true;
        else if (a == "--move")
            corner = move = true;
        else
            die("unknown option " + a);
    }
    if (i + 1 >= argc) die("no command after --");
    if (inspect_seconds > 0) return inspect(inspect_seconds, argv + i + 1);
    frame_w *= scale;
    frame_h *= scale;
    grid *= scale;

    Watcher scr{refdir};
    int ev_base = 0, err_base = 0;
    if (!XDamageQueryExtension(scr.dpy, &ev_base, &err_base)) die("the X server has no DAMAGE extension");
    g_damage_error = err_base;
    const int sw = DisplayWidth(scr.dpy, 0), sh = DisplayHeight(scr.dpy, 0);
    scr.pointer(sw - 1, sh - 1);  // away from where any window opens
    XSync(scr.dpy, False);

    int err_pipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (trace) {
        if (pipe2(err_pipe, O_CLOEXEC) != 0) die("cannot make a pipe");
        posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    }
    XSelectInput(scr.dpy, scr.root, SubstructureNotifyMask);
    const Damage screen = XDamageCreate(scr.dpy, scr.root, XDamageReportRawRectangles);
    XSync(scr.dpy, False);
    const double server_at_start = server ? Proc{server}.cpu() : 0;
    const auto t0 = Clock::now();
    const pid_t pid = start_program(argv + i + 1, &actions);
    const double spawned_ms = ms_since(t0);
    posix_spawn_file_actions_destroy(&actions);
    Proc proc{pid};
    std::string child_err;
    const auto drain = [&] {
        if (!trace) return;
        char buf[4096];
        ssize_t n;
        while ((n = read(err_pipe[0], buf, sizeof buf)) > 0) child_err.append(buf, static_cast<size_t>(n));
    };
    if (trace) {
        close(err_pipe[1]);
        fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
    }

    // Until the first frame: the X server reports every drawing anywhere on
    // the screen (damage on the root, from before the start) and every window
    // made, moved or mapped on the root. The program's window is the first big
    // enough to be mapped; once it is there, its picture is grabbed and named
    // after each drawing: grabbing costs CPU that the program being started
    // would miss, were it done blindly. A frame found counts from the arrival
    // of the last report before the grab (it was on screen by then, however
    // long naming it took); from the grab itself where more drawing was
    // reported meanwhile, since the frame may be that drawing.
    Window win = 0;
    int wx = 0, wy = 0, slot = -1;
    double first_ms = NAN, window_ms = NAN, drawn_ms = NAN, dist = 0;
    bool placed = !border, look = false;
    pollfd xfd{ConnectionNumber(scr.dpy), POLLIN, 0};
    struct Place {
        int x, y, width, height;
    };
    std::map<Window, Place> tops;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } drawn;
    double next_find_ms = 0;
    while (std::isnan(first_ms) && ms_since(t0) < 20000) {
        if (!proc.alive()) die("the program ended before showing a frame");
        drain();
        while (XPending(scr.dpy)) {
            XEvent e;
            XNextEvent(scr.dpy, &e);
            if (e.type == ev_base + XDamageNotify) {
                drawn_ms = ms_since(t0);
                look = true;
                // Where the screen was drawn on since the last look, on the root.
                const XRectangle& a = reinterpret_cast<const XDamageNotifyEvent&>(e).area;
                const int x1 = std::max(drawn.x + drawn.w, a.x + a.width), y1 = std::max(drawn.y + drawn.h, a.y + a.height);
                drawn.x = drawn.w > 0 ? std::min<int>(drawn.x, a.x) : a.x;
                drawn.y = drawn.w > 0 ? std::min<int>(drawn.y, a.y) : a.y;
                drawn.w = x1 - drawn.x;
                drawn.h = y1 - drawn.y;
            } else if (e.type == CreateNotify) {
                // Windows on the root and where they lie, from the reports
                // alone: no round trips just as the program may be drawing.
                const XCreateWindowEvent& c = e.xcreatewindow;
                tops[c.window] = {c.x + c.border_width, c.y + c.border_width, c.width, c.height};
            } else if (e.type == ConfigureNotify) {
                const XConfigureEvent& c = e.xconfigure;
                tops[c.window] = {c.x + c.border_width, c.y + c.border_width, c.width, c.height};
            } else if (e.type == MapNotify && !win) {
                const auto t = tops.find(e.xmap.window);
                if (t != tops.end() && t->second.width >= frame_w && t->second.height >= frame_h) {
                    win = t->first;
                    wx = t->second.x;
                    wy = t->second.y;
                    window_ms = ms_since(t0);
                }
            }
        }
        // A window there before the start (a compositor's output, which
        // --border is for) is looked for at the start and every 5 ms; for
        // any other program such a window is someone else's.
        if (border && !win && ms_since(t0) >= next_find_ms) {
            win = scr.find(wx, wy);
            if (win) window_ms = ms_since(t0);
            next_find_ms = ms_since(t0) + 5;
        }
        // The border is looked for where the screen was drawn on (a
        // compositor draws a window that appears whole), not in all of its
        // output: a look over all of it takes longer than a frame.
        XWindowAttributes wa;
        int bx = 0, by = 0;
        if (win && look && !placed && XGetWindowAttributes(scr.dpy, win, &wa)) {
            const int x0 = std::max(drawn.x, wx), y0 = std::max(drawn.y, wy);
            const int x1 = std::min(drawn.x + drawn.w, wx + wa.width), y1 = std::min(drawn.y + drawn.h, wy + wa.height);
            if (x1 > x0 && y1 > y0 && scr.find_border(x0, y0, x1 - x0, y1 - y0, bx, by)) {
                offx = x0 - wx + bx + 2 * scale;
                offy = y0 - wy + by + 2 * scale;
                placed = true;
            }
            drawn = {};
        }
        if (win && look && placed) {
            look = false;
            slot = scr.identify(wx + offx, wy + offy, dist, 3 * threshold);
            if (slot >= 0 && dist < threshold)
                first_ms = XEventsQueued(scr.dpy, QueuedAlready) > 0
                               ? std::chrono::duration<double, std::milli>(scr.grabbed - t0).count()
                               : drawn_ms;
        }
        if (std::isnan(first_ms)) poll(&xfd, 1, 5);
    }
    if (std::isnan(first_ms)) die("no frame appeared within 20 s (nearest distance " + std::to_string(dist) + ")");
    XDamageDestroy(scr.dpy, screen);
    XSelectInput(scr.dpy, scr.root, NoEventMask);
    // From now on, a report at the first drawing onto the window since the last look.
    Damage damage = XDamageCreate(scr.dpy, win, XDamageReportNonEmpty);
    XSync(scr.dpy, False);
    // What it took to get there: CPU of the program and of the X server, and
    // the shared objects the program has mapped.
    const double cpu_first = proc.cpu();
    const double server_first = server ? Proc{server}.cpu() - server_at_start : NAN;
    const auto libs = mapped_objects(pid);
    const int px = wx + offx, py = wy + offy;

    // SDL drops the motion of a pointer that lands in the window and rests:
    // arrive from a nearby point inside, as a hand would.
    if (corner) {
        scr.pointer(px + 8, py + 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        scr.pointer(px, py);
    }

    struct Change {
        double t;
        int slot;
    };
    std::vector<Change> changes;
    long damages = 0, unnamed = 0;
    double worst_dist = 0;
    std::mt19937 rng{12345};
    // Waits up to `ms` for drawing; notes the frame on screen after each.
    const auto watch = [&](double ms) {
        const auto until = Clock::now() + std::chrono::duration<double, std::milli>(ms);
        pollfd pfd{ConnectionNumber(scr.dpy), POLLIN, 0};
        auto next_move = Clock::now();
        while (Clock::now() < until) {
            if (move && Clock::now() >= next_move) {
                scr.pointer(px + static_cast<int>(rng() % 12), py + static_cast<int>(rng() % 12));
                next_move = Clock::now() + std::chrono::milliseconds(7);
            }
            if (!XPending(scr.dpy)) {
                const double left = std::chrono::duration<double, std::milli>(until - Clock::now()).count();
                poll(&pfd, 1, std::clamp(static_cast<int>(left), 1, move ? 7 : 50));
                continue;
            }
            XEvent e;
            XNextEvent(scr.dpy, &e);
            if (e.type != ev_base + XDamageNotify) continue;
            XDamageSubtract(scr.dpy, damage, None, None);
            ++damages;
            double d = 0;
            const int s = scr.identify(px, py, d);
            const double t = ms_since(t0);
            if (s < 0 || d >= threshold) {
                ++unnamed;
                continue;
            }
            worst_dist = std::max(worst_dist, d);
            if (changes.empty() || changes.back().slot != s) changes.push_back({t, s});
            slot = s;
        }
    };

    watch(1000);  // loading done, pace settled
    // The run starts at the start pace once loading is over: a pointer that
    // arrived while the frames were still loading (the 2x set takes about
    // 0.1 s) arrives again.
    if (corner) {
        scr.pointer(px + 8, py + 8);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        scr.pointer(px, py);
        watch(200);
    }
    std::printf("first_ms=%.1f", first_ms);
    if (trace) {
        drain();
        std::printf(" spawn_ms=%.2f mapped_ms=%.1f libs=%zu cpu_first_ms=%.2f server_cpu_first_ms=%.2f", spawned_ms,
                    window_ms, libs.size(), cpu_first * 1000, server_first * 1000);
        std::istringstream lines{child_err};
        std::string line;
        const double t0_ms = std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count();
        while (std::getline(lines, line)) {
            char phase[64];
            double secs = 0;
            if (std::sscanf(line.c_str(), "shortstroke-startup %63s %lf", phase, &secs) == 2)
                std::printf(" trace_%s_ms=%.2f", phase, secs * 1000 - t0_ms);
        }
    }

    changes.clear();
    damages = unnamed = 0;
    const double cpu0 = proc.cpu();
    const long long wake0 = proc.wake_ups();
    const Proc xserver{server};
    const double server0 = server ? xserver.cpu() : 0;
    const double rec0 = ms_since(t0);
    const long rss_start = proc.status_kb("VmRSS:");
    if (rss_every > 0) {
        for (double done = 0; done < seconds; done += rss_every) {
            watch(rss_every * 1000);
            std::fprintf(stderr, "t=%.0f s rss_kb=%ld\n", done + rss_every, proc.status_kb("VmRSS:"));
        }
    } else {
        watch(seconds * 1000);
    }
    const double rec_s = (ms_since(t0) - rec0) / 1000;
    const double cpu = proc.cpu() - cpu0;
    const double server_cpu = server ? xserver.cpu() - server0 : NAN;

    // Frames: each change of picture; the first one seen only opens the count.
    const long shown = static_cast<long>(changes.size()) - 1;
    long skips = 0, wrap_skips = 0, repeats = 0;
    std::vector<double> holds;
    for (size_t c = 1; c < changes.size(); ++c) {
        const int step = cycle_step(changes[c - 1].slot, changes[c].slot);
        if (step != 1) {
            ++skips;
            if (changes[c].slot < changes[c - 1].slot) ++wrap_skips;
        }
        if (c >= 2 && changes[c].slot == changes[c - 2].slot) ++repeats;
        if (c >= 2) holds.push_back(changes[c].t - changes[c - 1].t);
    }
    const double fps = (changes.size() >= 2) ? (changes.size() - 1) * 1000.0 / (changes.back().t - changes.front().t)
                                             : 0;
    std::printf(" seconds=%.2f shown=%ld fps=%.2f skips=%ld wrap_skips=%ld repeats=%ld damages=%ld unnamed=%ld", rec_s,
                shown, fps, skips, wrap_skips, repeats, damages, unnamed);
    // Per frame: what the recording took over the frames its time holds at
    // the rate seen. The changes seen count the gaps between frames, one
    // fewer than the frames the recording overlaps: at 5 frames/s that
    // fencepost alone would add 4 % to every figure a frame.
    const double frames = shown > 0 ? fps * rec_s : NAN;
    std::printf(" cpu_s=%.3f cpu_per_s=%.4f cpu_per_frame_ms=%.3f", cpu, cpu / rec_s, cpu * 1000 / frames);
    std::printf(" wake_ups_per_frame=%.2f", static_cast<double>(proc.wake_ups() - wake0) / frames);
    std::printf(" server_cpu_per_frame_ms=%.3f total_cpu_per_frame_ms=%.3f", server_cpu * 1000 / frames,
                (cpu + server_cpu) * 1000 / frames);
    std::printf(" hold_median_ms=%.2f hold_p5_ms=%.2f hold_p95_ms=%.2f worst_dist=%.1f", median(holds),
                quantile(holds, 0.05), quantile(holds, 0.95), worst_dist);
    const long rss_end = proc.status_kb("VmRSS:");
    std::printf(" rss_start_kb=%ld rss_end_kb=%ld", rss_start, rss_end);

    // Key to frame: a run-backward key shows its first backward step; a
    // run-forward key its first forward one.
    if (keys > 0) {
        std::vector<double> lat;
        long missed = 0;
        for (int k = 0; k < keys; ++k) {
            watch(40 + rng() % 60);
            const bool back = k % 2 == 0;
            changes.clear();
            const int before = slot;
            scr.key(back ? XK_minus : XK_comma);
            const auto tk = Clock::now();
            double got = NAN;
            int prev = before;
            while (std::isnan(got) && ms_since(tk) < 500) {
                const size_t seen = changes.size();
                watch(1);
                for (size_t c = seen; c < changes.size() && std::isnan(got); ++c) {
                    const int step = cycle_step(prev, changes[c].slot);
                    if (back ? step < 0 : step > 0)
                        got = changes[c].t - std::chrono::duration<double, std::milli>(tk - t0).count();
                    prev = changes[c].slot;
                }
            }
            if (std::isnan(got))
                ++missed;
            else
                lat.push_back(got);
        }
        std::printf(" key_median_ms=%.2f key_p90_ms=%.2f key_max_ms=%.2f key_missed=%ld", median(lat),
                    quantile(lat, 0.9), quantile(lat, 1.0), missed);
    }

    print_holdings(scr.dpy, pid, proc.status_kb("VmHWM:"));
    std::printf("\n");
    std::fflush(stdout);
    end_program(proc);
    return 0;
}
