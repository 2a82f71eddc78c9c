// Whole processes: start to exit (or, with --first-frame, start to the first frame with
// something drawn on it in the X server of $DISPLAY), and peak resident memory, over
// several runs; prints the median time, its spread and the largest peak RSS.
//
//   proc-bench [--runs R] [--first-frame] [--label TEXT]... -- COMMAND [ARGS...] [-- COMMAND ...]
//
// Several commands (each after its own "--", each with its --label in order) are run in
// turn, one run of each a round, each round starting from the next command, so that a
// load that comes and goes falls on all of them alike; then each one's line is followed by
// the median of its per-round ratios to the first command's time.
// The child's standard input and output go to /dev/null. With --first-frame the child is
// killed once its first non-black window content is seen.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef PROC_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double ms;
    long max_rss_kib;
    int status;
};

pid_t spawn(char** argv)
{
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execvp(argv[0], argv);
        std::perror(argv[0]);
        _exit(127);
    }
    return pid;
}

Sample reap(pid_t pid, Clock::time_point t0, bool timed_here)
{
    int status = 0;
    rusage use{};
    while (wait4(pid, &status, 0, &use) < 0 && errno == EINTR) {}
    Sample s{};
    if (timed_here) s.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    s.max_rss_kib = use.ru_maxrss;
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return s;
}

Sample run_to_exit(char** argv)
{
    const Clock::time_point t0 = Clock::now();
    return reap(spawn(argv), t0, true);
}

#ifdef PROC_BENCH_X11
// True when some pixel of the window is not black.
bool shows_something(Display* dpy, Window w)
{
    XWindowAttributes at{};
    if (!XGetWindowAttributes(dpy, w, &at) || at.map_state != IsViewable) return false;
    XImage* img = XGetImage(dpy, w, 0, 0, unsigned(at.width), unsigned(at.height), AllPlanes, ZPixmap);
    if (img == nullptr) return false;
    bool found = false;
    for (int y = 0; y < img->height && !found; ++y)
        for (int x = 0; x < img->width && !found; ++x) found = XGetPixel(img, x, y) != 0;
    XDestroyImage(img);
    return found;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

Sample run_to_first_frame(char** argv, Display* dpy)
{
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True);
    const Clock::time_point t0 = Clock::now();
    const pid_t pid = spawn(argv);
    std::vector<Window> mapped;
    double ms = -1;
    while (ms < 0) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify) mapped.push_back(ev.xmap.window);
        }
        for (Window w : mapped) {
            if (shows_something(dpy, w)) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                break;
            }
        }
        if (ms >= 0) break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "proc-bench: the program ended before showing a frame\n");
            std::exit(1);
        }
        if (std::chrono::duration<double>(Clock::now() - t0).count() > 10) {
            std::fprintf(stderr, "proc-bench: no frame within 10 s\n");
            kill(pid, SIGKILL);
            std::exit(1);
        }
        usleep(200);
    }
    kill(pid, SIGKILL);
    Sample s = reap(pid, t0, false);
    s.ms = ms;
    s.status = 0;
    XSelectInput(dpy, root, NoEventMask);
    return s;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    int runs = 11;
    bool first_frame = false;
    std::vector<const char*> labels;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--first-frame"))
            first_frame = true;
        else if (!std::strcmp(argv[i], "--label") && i + 1 < argc)
            labels.push_back(argv[++i]);
        else
            break;
    }
    if (i + 1 >= argc || std::strcmp(argv[i], "--") != 0 || runs < 1) {
        std::fprintf(stderr,
                     "usage: proc-bench [--runs R] [--first-frame] [--label TEXT]... -- "
                     "COMMAND... [-- COMMAND...]\n");
        return 64;
    }
    // The commands: each "--" ends the one before it.
    std::vector<char**> commands;
    for (int j = i; j < argc; ++j) {
        if (std::strcmp(argv[j], "--") == 0) {
            argv[j] = nullptr;
            if (j + 1 >= argc || std::strcmp(argv[j + 1], "--") == 0) {
                std::fprintf(stderr, "proc-bench: an empty command\n");
                return 64;
            }
            commands.push_back(argv + j + 1);
        }
    }

#ifdef PROC_BENCH_X11
    Display* dpy = nullptr;
    if (first_frame) {
        dpy = XOpenDisplay(nullptr);
        if (dpy == nullptr) {
            std::fprintf(stderr, "proc-bench: no X display\n");
            return 1;
        }
        XSetErrorHandler(ignore_x_errors);  // windows may vanish while looked at
    }
#else
    if (first_frame) {
        std::fprintf(stderr, "proc-bench: built without X11, no --first-frame\n");
        return 1;
    }
#endif

    const size_t n = commands.size();
    std::vector<std::vector<double>> ms(n);
    std::vector<long> max_rss(n, 0);
    for (int r = 0; r < runs; ++r) {
        for (size_t k = 0; k < n; ++k) {
            const size_t c = (size_t(r) + k) % n;
            char** command = commands[c];
#ifdef PROC_BENCH_X11
            const Sample s = first_frame ? run_to_first_frame(command, dpy) : run_to_exit(command);
#else
            const Sample s = run_to_exit(command);
#endif
            if (s.status != 0) {
                std::fprintf(stderr, "proc-bench: %s ended with status %d\n", command[0], s.status);
                return 1;
            }
            ms[c].push_back(s.ms);
            max_rss[c] = std::max(max_rss[c], s.max_rss_kib);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const size_t m = v.size();
        return m % 2 ? v[m / 2] : (v[m / 2 - 1] + v[m / 2]) / 2;
    };
    for (size_t c = 0; c < n; ++c) {
        const char* label = c < labels.size() ? labels[c] : commands[c][0];
        const std::vector<double>& v = ms[c];
        std::printf("%-34s median %7.2f ms  (min %.2f, max %.2f; %d runs)  peak RSS %6.2f MiB\n", label, median(v),
                    *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()), runs,
                    double(max_rss[c]) / 1024.0);
        if (c > 0) {
            std::vector<double> ratios;
            for (int r = 0; r < runs; ++r) ratios.push_back(v[size_t(r)] / ms[0][size_t(r)]);
            std::printf("%-34s ratio to the first, median of %d rounds %.2f (min %.2f, max %.2f)\n", label, runs,
                        median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()));
        }
    }
    return 0;
}
