// The real programs in a real X server (Xvfb, one per test): the window's picture against
// the in-memory screen's, the keys that end the wait, Ctrl-Break, SIGINT, the close
// button, and the start with no display at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/resource.h>

#include <X11/Xatom.h>

#include "tests/e2e/memory_picture.h"
#include "tests/e2e/x_session.h"
#include "tests/support/child_process.h"
#include "tests/support/png_read.h"
#include "tests/support/run_process.h"

namespace {

const std::string intersect = INTERSECT_WINDOW_PATH;
const std::string intersect_plot = INTERSECT_PLOT_WINDOW_PATH;
const std::string memory = INTERSECT_MEMORY_PATH;
const std::string plot_memory = INTERSECT_PLOT_MEMORY_PATH;

const char bgi_error[] = "BGI Error: Graphics not initialized (use InitGraph)\n";

// Room for the picture at twice its size: the window opens at scale 2.
const char screen_size[] = "1344x1024x24";

// The window shows the picture at a whole-number scale, centred on black: "" or what
// differs first.
std::string compare(const WindowPixels& window, const Picture& picture)
{
    if (picture.width == 0) return "no picture to compare with";
    const int scale = std::min(window.width / picture.width, window.height / picture.height);
    if (scale < 1) return "window smaller than the picture";
    const int left = (window.width - picture.width * scale) / 2;
    const int top = (window.height - picture.height * scale) / 2;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const int px = x - left, py = y - top;
            const bool inside = px >= 0 && py >= 0 && px < picture.width * scale && py < picture.height * scale;
            const uint32_t want =
                inside ? picture.rgb[size_t(py / scale) * size_t(picture.width) + size_t(px / scale)] : 0;
            const uint32_t got = window.rgb[size_t(y) * size_t(window.width) + size_t(x)];
            if (got != want) {
                char what[128];
                std::snprintf(what, sizeof what, "window pixel (%d, %d) is %06X, want %06X (scale %d)", x, y, got, want,
                              scale);
                return what;
            }
        }
    return "";
}

// Waits until the window shows the picture; "" or the last difference seen.
std::string wait_for_picture(Display* x, Window w, const Picture& picture, Seconds limit)
{
    const auto deadline = Clock::now() + limit;
    std::string difference = "window not readable";
    while (Clock::now() < deadline) {
        WindowPixels pixels;
        if (read_window(x, w, pixels)) {
            difference = compare(pixels, picture);
            if (difference.empty()) return "";
        }
        usleep(5000);
    }
    return difference;
}

// Waits until the window's first non-black pixel of the picture, at the scale of the
// window's size, shows: a read of one pixel, so that the moment is taken closely.
bool wait_for_first_pixel(Display* x, Window w, const Picture& picture, Seconds limit)
{
    size_t first = 0;
    while (first < picture.rgb.size() && picture.rgb[first] == 0) ++first;
    if (first == picture.rgb.size()) return false;
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, w, &attributes)) {
            const int scale =
                std::max(1, std::min(attributes.width / picture.width, attributes.height / picture.height));
            const int px = int(first % size_t(picture.width)) * scale, py = int(first / size_t(picture.width)) * scale;
            const int left = (attributes.width - picture.width * scale) / 2;
            const int top = (attributes.height - picture.height * scale) / 2;
            if (XImage* image = XGetImage(x, w, left + px, top + py, 1, 1, AllPlanes, ZPixmap)) {
                const unsigned long v = XGetPixel(image, 0, 0);
                XDestroyImage(image);
                if (v != 0) return true;
            }
        }
        usleep(500);
    }
    return false;
}

// Keys go to the window through the X server's test extension, as typed keys do.
int press(const std::string& display, Window w, const std::string& keys)
{
    Child xdotool = spawn("/usr/bin/xdotool", {"windowfocus", std::to_string(w), "key", keys}, {"DISPLAY=" + display});
    return finish(xdotool, Seconds(20)).status;
}

class WindowProgram : public ::testing::Test {
protected:
    XServer server;
    Child program;
    Window window = 0;
    const char* screen = screen_size;
    std::function<void()> before_exec;  // run in the program's child before the exec

    void SetUp() override { ASSERT_TRUE(server.start(screen)) << "Xvfb did not start"; }

    void TearDown() override
    {
        if (program.pid > 0) {
            kill(program.pid, SIGKILL);
            finish(program, Seconds(10));
        }
        server.stop();
    }

    // Starts the program and waits until its window shows the in-memory picture.
    void start_showing(const std::string& path, const std::string& harness, const std::string& input = {})
    {
        const Picture picture = memory_picture(harness, input);
        ASSERT_EQ(picture.width, 640);
        const auto started = Clock::now();
        program = spawn(path, {}, {"DISPLAY=" + server.display}, input, before_exec);
        const std::string title = path.substr(path.rfind('/') + 1);
        window = find_window(server.x, title, Seconds(20));
        ASSERT_NE(window, 0u) << "no window titled " << title;
        const double mapped_ms = Seconds(Clock::now() - started).count() * 1000;
        ASSERT_TRUE(wait_for_first_pixel(server.x, window, picture, Seconds(20))) << "nothing drawn";
        const double ms = Seconds(Clock::now() - started).count() * 1000;
        std::printf("start-up: window mapped after %.0f ms, the picture shown after %.0f ms\n", mapped_ms, ms);
        RecordProperty("first_frame_ms", int(ms));
        ASSERT_EQ(wait_for_picture(server.x, window, picture, Seconds(20)), "");
    }

    ChildEnd end() { return finish(program, Seconds(20)); }

    // The window's icon is the desktop's 64 x 64 one, made from the picture.
    void expect_the_desktop_icon()
    {
        RgbImage icon, desktop_icon;
        bool opaque = false;
        ASSERT_TRUE(window_icon_of(server.x, window, icon, opaque)) << "the window has no _NET_WM_ICON";
        ASSERT_TRUE(read_png_rgb(INTERSECT_ICON_64_PATH, desktop_icon));
        EXPECT_EQ(icon.width, 64);
        EXPECT_EQ(icon.height, 64);
        EXPECT_TRUE(opaque);
        EXPECT_TRUE(icon.rgb == desktop_icon.rgb) << "the window's icon is not the installed 64 x 64 icon";
    }
};

TEST_F(WindowProgram, ShowsTheInMemoryPictureScaledAndEndsOnAKey)
{
    start_showing(intersect, memory);
    WindowPixels pixels;
    ASSERT_TRUE(read_window(server.x, window, pixels));
    EXPECT_EQ(pixels.width, 1280);  // the largest whole-number scale that fits 1344 x 1024
    EXPECT_EQ(pixels.height, 960);
    expect_the_desktop_icon();
    ASSERT_EQ(press(server.display, window, "Return"), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(WindowProgram, ArrowKeyEndsTheWait)
{
    start_showing(intersect, memory);
    ASSERT_EQ(press(server.display, window, "Up"), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(WindowProgram, ModifierAloneDoesNotEndTheWait)
{
    start_showing(intersect, memory);
    ASSERT_EQ(press(server.display, window, "Shift_L"), 0);
    ASSERT_EQ(press(server.display, window, "Control_L"), 0);
    usleep(300000);
    EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "ended on a modifier";
    ASSERT_EQ(press(server.display, window, "shift+a"), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
}

// Each way of asking for the Ctrl-Break: a key combination in the window, or SIGINT.
struct CtrlBreakCase {
    const char* name;
    const char* keys;  // for xdotool; none: SIGINT is sent
};

void PrintTo(const CtrlBreakCase& c, std::ostream* os) { *os << c.name; }

class WindowCtrlBreak : public WindowProgram, public ::testing::WithParamInterface<CtrlBreakCase> {};

TEST_P(WindowCtrlBreak, EndsWithCaretCAndStatus255)
{
    start_showing(intersect, memory);
    if (GetParam().keys) {
        ASSERT_EQ(press(server.display, window, GetParam().keys), 0);
    } else {
        ASSERT_EQ(kill(program.pid, SIGINT), 0);
    }
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "^C\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowCtrlBreak,
                         ::testing::Values(CtrlBreakCase{"CtrlC", "ctrl+c"}, CtrlBreakCase{"CtrlPause", "ctrl+Pause"},
                                           CtrlBreakCase{"Sigint", nullptr}),
                         [](const ::testing::TestParamInfo<CtrlBreakCase>& info) { return info.param.name; });

// A SIGINT the parent ignores (`intersect &` in a script) stays ignored in the wait; the
// window's Ctrl+C is the keyboard's and still ends it with «^C» and 255.
TEST_F(WindowProgram, SigintIgnoredByTheParentStaysIgnored)
{
    before_exec = [] { signal(SIGINT, SIG_IGN); };
    start_showing(intersect, memory);
    ASSERT_EQ(kill(program.pid, SIGINT), 0);
    usleep(300000);
    EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "SIGINT ended a program that ignores it";
    ASSERT_EQ(press(server.display, window, "ctrl+c"), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "^C\n");
}

TEST_F(WindowProgram, SigtermEndsTheProgram)
{
    start_showing(intersect, memory);
    ASSERT_EQ(kill(program.pid, SIGTERM), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.signal, SIGTERM);
}

TEST_F(WindowProgram, CloseButtonEndsLikeAKey)
{
    start_showing(intersect, memory);
    send_delete_window(server.x, window);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(WindowProgram, ResizedWindowKeepsAWholeScaleOnBlack)
{
    start_showing(intersect, memory);
    const Picture picture = memory_picture(memory);
    // 1250 x 1000 is limited by its width (1.95 against 2.08 times the picture) and 1300 x
    // 730 by its height (2.03 against 1.52): each takes the smaller scale, rounded down.
    for (const auto& [w, h] : {std::pair{1000, 700}, std::pair{1339, 1011}, std::pair{640, 480}, std::pair{1250, 1000},
                               std::pair{1300, 730}}) {
        XMoveResizeWindow(server.x, window, 0, 0, unsigned(w), unsigned(h));  // all on the screen, to be read
        XSync(server.x, False);
        ASSERT_EQ(wait_for_picture(server.x, window, picture, Seconds(20)), "") << w << " x " << h;
        WindowPixels pixels;
        ASSERT_TRUE(read_window(server.x, window, pixels));
        EXPECT_EQ(pixels.width, w);
        EXPECT_EQ(pixels.height, h);
    }
    ASSERT_EQ(press(server.display, window, "space"), 0);
    EXPECT_EQ(end().status, 0);
}

// A desktop 2.5 pictures wide and 3.1 high: the window opens at the scale its width
// allows, rounded down.
class WindowOnATallScreen : public WindowProgram {
protected:
    WindowOnATallScreen() { screen = "1600x1500x24"; }
};

TEST_F(WindowOnATallScreen, OpensAtTheWidthsScaleRoundedDown)
{
    start_showing(intersect, memory);
    WindowPixels pixels;
    ASSERT_TRUE(read_window(server.x, window, pixels));
    EXPECT_EQ(pixels.width, 1280);
    EXPECT_EQ(pixels.height, 960);
    expect_the_desktop_icon();
    ASSERT_EQ(press(server.display, window, "Return"), 0);
    EXPECT_EQ(end().status, 0);
}

// The plot program asks for its plot file first, then shows the same picture.
TEST_F(WindowProgram, PlotProgramShowsItsPictureAndWritesThePlot)
{
    const std::string window_plot = temp_path("window.plt");
    const std::string memory_plot = temp_path("memory.plt");
    const ProcessResult reference = run_process(plot_memory, {"--key", "13"}, memory_plot + "\n");
    ASSERT_EQ(reference.status, 0);
    start_showing(intersect_plot, plot_memory, window_plot + "\n");
    ASSERT_EQ(press(server.display, window, "Escape"), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, reference.out);
    EXPECT_NE(read_file(memory_plot), "<missing>");
    EXPECT_EQ(read_file(window_plot), read_file(memory_plot));
}

// The display is there, but the process may open no more files: the line says so, with
// the system's words, not that there is no display.
TEST_F(WindowProgram, LimitOfOpenFilesIsSaid)
{
    program = spawn(intersect, {}, {"DISPLAY=" + server.display}, {}, [] {
        for (int fd = 3; fd < 1024; ++fd) close(fd);  // the test's own, such as its X connection
        const rlimit four{4, 4};
        setrlimit(RLIMIT_NOFILE, &four);
    });
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, bgi_error);
    EXPECT_EQ(r.err, "intersect: cannot connect to the X display " + server.display + ": Too many open files\n");
}

// The X connection lost in the final wait, its client killed (xdotool windowkill) or the
// server ended: one line of ours on standard error, status 1, and the plot complete, as
// the normal end's exit procedures hand the channel's last bytes over.
TEST_F(WindowProgram, LostXConnectionSaysSoAndKeepsThePlot)
{
    const std::string memory_plot = temp_path("lost-memory.plt");
    ASSERT_EQ(run_process(plot_memory, {"--key", "13"}, memory_plot + "\n").status, 0);
    for (const bool server_ends : {false, true}) {
        const std::string what = server_ends ? "the server ended" : "the client killed";
        if (server_ends) {
            server.stop();
            ASSERT_TRUE(server.start(screen)) << "Xvfb did not start";
        }
        const std::string window_plot = temp_path("lost-window.plt");
        unlink(window_plot.c_str());
        start_showing(intersect_plot, plot_memory, window_plot + "\n");
        if (server_ends) {
            XCloseDisplay(server.x);  // the test's own connection would end the test
            server.x = nullptr;
            kill(server.server.pid, SIGKILL);
        } else {
            XKillClient(server.x, window);
            XSync(server.x, False);
        }
        const ChildEnd r = end();
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, "intersect-plot: lost the connection to the X display " + server.display +
                             " (the server ended, or it closed the window's connection)\n")
            << what;
        EXPECT_EQ(read_file(window_plot), read_file(memory_plot)) << what;
    }
}

// With no display reachable: no graphics, the graphics layer's stop and status 1, at once,
// with one line on standard error that says why and nothing from the libraries (without
// XDG_RUNTIME_DIR libwayland used to complain when SDL tried a Wayland display).
TEST(NoDisplay, GraphicsDoesNotStartAndSaysWhy)
{
    char runtime_dir[] = "/tmp/intersect-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(runtime_dir), nullptr);
    // libwayland's words on a socket path longer than a socket's address takes, as much
    // of them as 255 bytes hold.
    const std::string long_socket_words = ("no display: SDL's video driver wayland did not start: " +
                                           ("socket path \"" + std::string(runtime_dir) + "/" + std::string(300, 'w') +
                                            "\" plus null terminator exceeds 108 bytes")
                                               .substr(0, 255));
    const struct {
        const char* what;
        std::vector<std::string> env;
        std::string words;
    } cases[] = {
        {"none at all", {"XDG_RUNTIME_DIR"}, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a Wayland display that is not there",
         {"WAYLAND_DISPLAY=intersect-no-such-display", std::string("XDG_RUNTIME_DIR=") + runtime_dir},
         "no display: cannot connect to the Wayland display intersect-no-such-display"},
        {"an X display that is not there", {"DISPLAY=:65000"}, "no display: cannot connect to the X display :65000"},
        {"a Wayland display without its directory",
         {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR"},
         "no display: WAYLAND_DISPLAY is set, but not XDG_RUNTIME_DIR, where its socket is"},
        // libwayland's own complaint becomes part of the one line, not a line before it.
        {"SDL's Wayland driver asked for, no compositor",
         {"SDL_VIDEODRIVER=wayland", "XDG_RUNTIME_DIR"},
         "no display: SDL's video driver wayland did not start: XDG_RUNTIME_DIR is invalid or not set in the "
         "environment."},
        // The library's words fill the room they are held in: cut to the line's room.
        {"SDL's Wayland driver asked for, a display name of 300 characters",
         {"SDL_VIDEODRIVER=wayland", "WAYLAND_DISPLAY=" + std::string(300, 'w'),
          std::string("XDG_RUNTIME_DIR=") + runtime_dir},
         long_socket_words},
        // Whatever the environment holds, the message is one line and sends the terminal
        // no control character: each is written as \xNN.
        {"an X display name with a line end and an escape sequence",
         {"DISPLAY=:65000\n\x1b[2J"},
         "no display: cannot connect to the X display :65000\\x0a\\x1b[2J"},
        {"a Wayland display name with a line end",
         {"WAYLAND_DISPLAY=no-such\nsecond line", std::string("XDG_RUNTIME_DIR=") + runtime_dir},
         "no display: cannot connect to the Wayland display no-such\\x0asecond line"},
        {"a video driver name with a line end",
         {"SDL_VIDEODRIVER=no\rsuch\n"},
         "no display: SDL's video driver no\\x0dsuch\\x0a did not start: no\\x0dsuch\\x0a not available"},
    };
    for (const auto& c : cases) {
        const auto started = Clock::now();
        Child program = spawn(intersect, {}, c.env);
        const ChildEnd r = finish(program, Seconds(20));
        const double seconds = Seconds(Clock::now() - started).count();
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, bgi_error) << c.what;
        EXPECT_EQ(r.err, "intersect: " + c.words + "\n") << c.what;
        EXPECT_LT(seconds, 5.0) << c.what;
    }
    rmdir(runtime_dir);
}

// An X authority file of one MIT-MAGIC-COOKIE-1 entry for any display (family "wild").
std::string authority_entry(const std::string& cookie)
{
    const auto counted = [](const std::string& field) {
        return std::string{char(field.size() >> 8), char(field.size() & 0xFF)} + field;
    };
    return std::string("\xFF\xFF") + counted("") + counted("") + counted("MIT-MAGIC-COOKIE-1") + counted(cookie);
}

// An X server that answers and refuses the program (no cookie, a wrong cookie): one line,
// which says that the display refused the connection in the server's own words, and none
// of Xlib's lines before it.
TEST(NoDisplay, RefusedConnectionIsOneLine)
{
    const std::string server_authority = temp_path("server-authority");
    const std::string wrong_authority = temp_path("wrong-authority");
    ASSERT_TRUE(write_file(server_authority, authority_entry(std::string(16, 'k'))));
    ASSERT_TRUE(write_file(wrong_authority, authority_entry(std::string(16, 'x'))));
    XServer server;
    ASSERT_TRUE(server.start("640x480x24", server_authority)) << "Xvfb did not start";
    const struct {
        const char* what;
        std::string authority;
        std::string reason;
    } cases[] = {
        {"no cookie", "/nonexistent", "Authorization required, but no authorization protocol specified"},
        {"a wrong cookie", wrong_authority, "Invalid MIT-MAGIC-COOKIE-1 key"},
    };
    for (const auto& c : cases) {
        Child program = spawn(intersect, {}, {"DISPLAY=" + server.display, "XAUTHORITY=" + c.authority});
        const ChildEnd r = finish(program, Seconds(20));
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, bgi_error) << c.what;
        EXPECT_EQ(r.err, "intersect: the X display " + server.display + " refused the connection: " + c.reason + "\n")
            << c.what;
    }
}

// A driver that shows nothing, asked for on purpose, starts graphics; the program then
// waits for a key that cannot come, and SIGINT ends it as Ctrl-Break.
TEST(NoDisplay, DriverAskedForStartsGraphics)
{
    Child program = spawn(intersect, {}, {"SDL_VIDEODRIVER=dummy"});
    ASSERT_TRUE(wait_until_caught(program.pid, SIGINT, Seconds(20)));
    usleep(100000);
    ASSERT_EQ(kill(program.pid, SIGINT), 0);
    const ChildEnd r = finish(program, Seconds(20));
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "^C\n");
}

}  // namespace
