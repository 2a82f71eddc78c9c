// End-to-end helpers: a virtual X server of its own for each test, a program started
// under it with its standard input and output in pipes, and the X side of the window
// (finding it, reading its pixels, asking it to close). Every wait has a deadline, and
// nothing started here outlives the test: see tests/support/run_process.h.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tests/support/png_read.h"
#include "tests/support/run_process.h"

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

extern char** environ;

// A started process, killed with its group and reaped when it goes out of scope unfinished.
struct Child {
    pid_t pid = -1;
    int out = -1;  // standard output of the child, read end
    int err = -1;  // standard error of the child, read end; -1 where it is not caught

    Child() = default;
    Child(pid_t p, int o, int e = -1) : pid(p), out(o), err(e) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept : pid(other.pid), out(other.out), err(other.err) { other.forget(); }
    Child& operator=(Child&& other) noexcept
    {
        if (this != &other) {
            release();
            pid = other.pid;
            out = other.out;
            err = other.err;
            other.forget();
        }
        return *this;
    }
    ~Child() { release(); }

    void forget() { pid = out = err = -1; }
    void release()
    {
        if (pid > 0) {
            int status = 0;
            kill_and_reap(pid, status);
        }
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        forget();
    }
};

struct ChildEnd {
    int status = -1;  // exit status; -1 when it ended by a signal, -2 on the deadline
    int signal = 0;   // the signal that ended it
    std::string out;
    std::string err;
};

// What the pipe holds now, without waiting.
inline void drain(int fd, std::string& text)
{
    char chunk[4096];
    pollfd p{fd, POLLIN, 0};
    ssize_t n;
    while (fd >= 0 && poll(&p, 1, 0) > 0 && (n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, size_t(n));
}

// Starts path with args. The environment is ours without DISPLAY, WAYLAND_DISPLAY and
// SDL_VIDEODRIVER, with `env` ("NAME=value" each, in place of ours; a bare "NAME" takes
// NAME away). SIGINT and every other signal have their default disposition and are
// unblocked, whatever the test runner left; before_exec then runs in the child (to ignore
// a signal as a parent may).
inline Child spawn(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& input = {}, const std::function<void()>& before_exec = {})
{
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
    std::vector<std::string> removed = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, vars;
    for (const std::string& e : env) removed.push_back(e.substr(0, e.find('=')) + "=");
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool keep = true;
        for (const std::string& r : removed) keep = keep && v.rfind(r, 0) != 0;
        if (keep) vars.push_back(v);
    }
    for (const std::string& e : env)
        if (e.find('=') != std::string::npos) vars.push_back(e);
    std::vector<char*> argv{const_cast<char*>(path.c_str())}, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    const pid_t pid = fork_tied_child([&] {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (before_exec) before_exec();
        execve(path.c_str(), argv.data(), envp.data());
    });
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) != ssize_t(input.size())) {
        // a short write shows as a wrong result of the test
    }
    close(in[1]);
    return {pid, out[0], err[0]};
}

// Waits for the child to end, at most `limit`; after that it is killed.
inline ChildEnd finish(Child& child, Seconds limit)
{
    ChildEnd end;
    if (child.pid < 0) return end;
    const auto deadline = Clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child.pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        drain(child.out, end.out);
        drain(child.err, end.err);
        usleep(2000);
    }
    if (done == 0) {
        kill_and_reap(child.pid, status);
        end.status = -2;
    } else if (WIFEXITED(status)) {
        end.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    drain(child.out, end.out);
    drain(child.err, end.err);
    close(child.out);
    if (child.err >= 0) close(child.err);
    // A copy for the reader of the test's output.
    if (!end.err.empty() && write(2, end.err.data(), end.err.size()) < 0) {}
    child.forget();
    return end;
}

// True once the process catches the signal (its handler is installed), within `limit`.
inline bool wait_until_caught(pid_t pid, int sig, Seconds limit)
{
    const auto deadline = Clock::now() + limit;
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    while (Clock::now() < deadline) {
        char text[8192] = {};
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        if (n > 0) {
            const char* line = std::strstr(text, "SigCgt:");
            if (line && (std::strtoull(line + 7, nullptr, 16) >> (sig - 1) & 1)) return true;
        }
        usleep(2000);
    }
    return false;
}

// A virtual X server on a free display number, for one test.
struct XServer {
    Child server;
    std::string display;  // ":N"
    Display* x = nullptr;

    // With an authority file the server admits only the clients with its cookie: the test
    // then holds no connection of its own.
    bool start(const std::string& screen, const std::string& authority_file = {})
    {
        int ready[2];
        if (pipe(ready) != 0) return false;
        const pid_t pid = fork_tied_child([&] {
            close(ready[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(ready[1]);
            const char* auth = authority_file.empty() ? nullptr : "-auth";  // the list ends here without one
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", auth, authority_file.c_str(), static_cast<char*>(nullptr));
        });
        close(ready[1]);
        server = Child(pid, ready[0]);
        // The server writes its display number when it accepts clients.
        std::string number;
        const auto deadline = Clock::now() + Seconds(20);
        while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
            pollfd p{ready[0], POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char c[16];
            const ssize_t n = read(ready[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, size_t(n));
        }
        if (number.find('\n') == std::string::npos) return false;
        display.assign(1, ':').append(number, 0, number.find('\n'));
        if (!authority_file.empty()) return true;
        x = XOpenDisplay(display.c_str());
        // A window that goes away while it is read is a failed read, not the test's end.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        return x != nullptr;
    }

    void stop()
    {
        if (x) XCloseDisplay(x);
        x = nullptr;
        if (server.pid > 0) {
            kill(server.pid, SIGTERM);
            finish(server, Seconds(10));
        }
    }

    ~XServer() { stop(); }
};

// The mapped top-level window with this title, or 0 after `limit`.
inline Window find_window(Display* x, const std::string& title, Seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes;
                char* name = nullptr;
                if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable &&
                    XFetchName(x, children[i], &name) && name) {
                    if (title == name) found = children[i];
                }
                if (name) XFree(name);
            }
            if (children) XFree(children);
        }
        if (found) return found;
        usleep(2000);
    }
    return 0;
}

// The window's pixels as 0xRRGGBB, row by row.
struct WindowPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
};

inline bool read_window(Display* x, Window w, WindowPixels& pixels)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, w, &attributes)) return false;
    XImage* image = XGetImage(x, w, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    // Each channel: its mask's lowest bit and its width, found once.
    struct Channel {
        unsigned long mask;
        int shift;
        unsigned max;
    } channels[3] = {{image->red_mask, 0, 0}, {image->green_mask, 0, 0}, {image->blue_mask, 0, 0}};
    for (Channel& c : channels) {
        if (!c.mask) continue;
        while (!(c.mask >> c.shift & 1)) ++c.shift;
        c.max = unsigned(c.mask >> c.shift);
    }
    pixels.width = attributes.width;
    pixels.height = attributes.height;
    pixels.rgb.resize(size_t(pixels.width) * size_t(pixels.height));
    // The usual 32-bit TrueColor image is read directly: XGetPixel takes a call a pixel.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < pixels.height; ++y)
        for (int xx = 0; xx < pixels.width; ++xx) {
            uint32_t word = 0;
            if (direct) std::memcpy(&word, image->data + ptrdiff_t(y) * image->bytes_per_line + 4 * xx, 4);
            const unsigned long v = direct ? word : XGetPixel(image, xx, y);
            uint32_t rgb = 0;
            for (const Channel& c : channels)
                rgb = rgb << 8 | (c.max ? unsigned((v & c.mask) >> c.shift) * 255 / c.max : 0);
            pixels.rgb[size_t(y) * size_t(pixels.width) + size_t(xx)] = rgb;
        }
    XDestroyImage(image);
    return true;
}

// What a window manager's close button sends.
inline void send_delete_window(Display* x, Window w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &event);
    XFlush(x);
}

// The window's icon as the desktop reads it (_NET_WM_ICON: width, height, then ARGB
// pixels row by row), as 0xRRGGBB with the alpha apart; false without one.
inline bool window_icon_of(Display* x, Window w, RgbImage& icon, bool& opaque)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(x, "_NET_WM_ICON", False);
    if (XGetWindowProperty(x, w, name, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        !data)
        return false;
    const unsigned long* items = reinterpret_cast<unsigned long*>(data);  // 32-bit items come as longs
    bool ok = format == 32 && count >= 2 && count == 2 + items[0] * items[1];
    if (ok) {
        icon.width = int(items[0]);
        icon.height = int(items[1]);
        icon.rgb.resize(count - 2);
        opaque = true;
        for (unsigned long i = 2; i < count; ++i) {
            icon.rgb[i - 2] = uint32_t(items[i] & 0xFFFFFF);
            opaque = opaque && (items[i] >> 24 & 0xFF) == 0xFF;
        }
    }
    XFree(data);
    return ok;
}
