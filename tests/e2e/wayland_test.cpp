// The real program in a Wayland session without X for it: weston with its X11 backend,
// nested in a virtual X server of its own (the headless backend has no seat, and SDL's
// start crashes there), DISPLAY unset for the program. The compositor's screenshot must
// hold the in-memory picture exactly, with its window's decorations on the output; a key
// typed into weston's window and the decoration's close button end the program with 0;
// a window without a surface ends it with the graphics error.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include "tests/e2e/memory_picture.h"
#include "tests/e2e/plot_window.h"
#include "tests/e2e/x_session.h"
#include "tests/view/plot_corpus.h"

namespace {

const std::string intersect = INTERSECT_WINDOW_PATH;
const std::string memory = INTERSECT_MEMORY_PATH;

// The compositor's output: the size on which the picture at scale 2 with a title bar
// and the shell's panel would run off the bottom.
constexpr int output_width = 1400;
constexpr int output_height = 1000;
constexpr int shell_panel_height = 32;  // weston's desktop shell, at the top
// The title bar that the decoration library's cairo plugin draws above the picture, and
// its close button, the rightmost of its buttons.
constexpr int title_bar_height = 24;
constexpr int close_button_width = 32;

const char socket_name[] = "intersect-test";

// The files in a directory, without "." and "..".
std::vector<std::string> files_in(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

void remove_tree(const std::string& dir)
{
    for (const std::string& name : files_in(dir)) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

// weston on the X11 backend in an Xvfb of its own; its log in the runtime directory.
struct WestonSession {
    XServer x;
    Child weston;
    std::string runtime_dir;  // XDG_RUNTIME_DIR: fresh, mode 0700
    std::string shots_dir;    // where the screenshooter writes
    std::string log;

    bool start()
    {
        if (!x.start("1600x1200x24")) return false;
        char dir[] = "/tmp/intersect-wayland-XXXXXX";
        if (!mkdtemp(dir)) return false;
        runtime_dir = dir;
        shots_dir = runtime_dir + "-shots";
        mkdir(shots_dir.c_str(), 0700);
        log = runtime_dir + "-weston.log";
        const pid_t pid = fork_tied_child([&] {
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(out, 1);
            dup2(out, 2);
            setenv("DISPLAY", x.display.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            const std::string socket = std::string("--socket=") + socket_name;
            const std::string width = "--width=" + std::to_string(output_width);
            const std::string height = "--height=" + std::to_string(output_height);
            execlp("weston", "weston", "--backend=x11-backend.so", "--use-pixman", "--debug", "--no-config",
                   "--idle-time=0", socket.c_str(), width.c_str(), height.c_str(), static_cast<char*>(nullptr));
        });
        weston.pid = pid;
        // Ready once its socket is there and it answers a client: a first screenshot.
        const std::string socket = runtime_dir + "/" + socket_name;
        const auto deadline = Clock::now() + Seconds(30);
        while (Clock::now() < deadline) {
            RgbImage shot;
            if (access(socket.c_str(), F_OK) == 0 && screenshot(shot)) return true;
            if (waitpid(pid, nullptr, WNOHANG) != 0) {
                weston.pid = -1;
                return false;
            }
            usleep(50000);
        }
        return false;
    }

    void stop()
    {
        if (weston.pid > 0) {
            kill(weston.pid, SIGTERM);
            if (finish(weston, Seconds(10)).status == -2) ADD_FAILURE() << "weston did not end on SIGTERM";
        }
        x.stop();
        remove_tree(shots_dir);
        remove_tree(runtime_dir);
        unlink(log.c_str());
    }

    std::vector<std::string> client_env() const
    {
        return {std::string("WAYLAND_DISPLAY=") + socket_name, "XDG_RUNTIME_DIR=" + runtime_dir};
    }

    // The program's environment. Under the sanitizers the Wayland client stack (Mesa's
    // GL, libdecor's plugin, fontconfig) leaks at exit, partly from libraries SDL has
    // already unloaded, which no suppression can name: the leak check is left to the
    // whole-run checks of the in-memory programs.
    std::vector<std::string> program_env() const
    {
        std::vector<std::string> env = client_env();
        if (const char* asan = std::getenv("ASAN_OPTIONS"))
            env.push_back(std::string("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
        return env;
    }

    // The compositor's output through its screenshooter, which writes a PNG into the
    // directory it runs in.
    bool screenshot(RgbImage& shot)
    {
        for (const std::string& name : files_in(shots_dir)) unlink((shots_dir + "/" + name).c_str());
        Child shooter =
            spawn("/bin/sh", {"-c", "cd \"$1\" && exec weston-screenshooter", "sh", shots_dir}, client_env());
        if (finish(shooter, Seconds(20)).status != 0) return false;
        const std::vector<std::string> names = files_in(shots_dir);
        return names.size() == 1 && read_png_rgb(shots_dir + "/" + names[0], shot);
    }

    // weston's own window on the outer X server, at the origin of its output.
    Window output_window()
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(x.x, DefaultRootWindow(x.x), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(x.x, children[i], &a) && a.map_state == IsViewable &&
                    a.width == output_width && a.height == output_height)
                    found = children[i];
            }
            if (children) XFree(children);
        }
        return found;
    }

    // Input as a person gives it, through the outer X server's test extension into
    // weston's window, which passes it to the focused Wayland window.
    int xdotool(const std::vector<std::string>& args)
    {
        Child tool = spawn("/usr/bin/xdotool", args, {"DISPLAY=" + x.display});
        return finish(tool, Seconds(20)).status;
    }

    // Moves the pointer to (x, y) of the output.
    int point_at(int px, int py)
    {
        const Window w = output_window();
        if (!w) return -1;
        return xdotool({"mousemove", "--window", std::to_string(w), std::to_string(px), std::to_string(py)});
    }
};

// Where the picture stands in the screenshot, exactly and at scale 1: its top-left
// corner, or (-1, -1).
struct Place {
    int x = -1, y = -1;
};

Place find_picture(const RgbImage& shot, const Picture& picture)
{
    size_t mark = 0;  // the picture's first pixel that is not black, to find it quickly
    while (mark < picture.rgb.size() && picture.rgb[mark] == 0) ++mark;
    const int mark_x = int(mark % size_t(picture.width)), mark_y = int(mark / size_t(picture.width));
    const auto at = [&](int x, int y) { return shot.rgb[size_t(y) * size_t(shot.width) + size_t(x)]; };
    for (int y0 = 0; y0 + picture.height <= shot.height; ++y0)
        for (int x0 = 0; x0 + picture.width <= shot.width; ++x0) {
            if (at(x0 + mark_x, y0 + mark_y) != picture.rgb[mark]) continue;
            bool same = true;
            for (int y = 0; y < picture.height && same; ++y)
                for (int x = 0; x < picture.width && same; ++x)
                    same = at(x0 + x, y0 + y) == picture.rgb[size_t(y) * size_t(picture.width) + size_t(x)];
            if (same) return {x0, y0};
        }
    return {};
}

// The decoration's title bar right above the picture: two rows of it, each one colour over
// 200 pixels from the window's left edge, where the output's patterned background is not.
bool title_bar_above(const RgbImage& shot, Place place)
{
    for (int y : {place.y - 3, place.y - title_bar_height + 3}) {
        if (y < 0) return false;
        const uint32_t bar = shot.rgb[size_t(y) * size_t(shot.width) + size_t(place.x + 8)];
        for (int x = place.x + 8; x < place.x + 208; ++x)
            if (shot.rgb[size_t(y) * size_t(shot.width) + size_t(x)] != bar) return false;
    }
    return true;
}

class WaylandProgram : public ::testing::Test {
protected:
    WestonSession session;
    Child program;
    Place place;
    RgbImage first_shot;  // the output as it first held the picture

    void SetUp() override
    {
        ASSERT_TRUE(session.start()) << "weston did not start:\n" << read_file(session.log);
        ASSERT_EQ(session.point_at(1, 1), 0) << "the pointer onto the shell's panel, off the picture";
    }

    void TearDown() override
    {
        if (program.pid > 0) {
            kill(program.pid, SIGKILL);
            finish(program, Seconds(10));
        }
        session.stop();
    }

    // Starts the program and waits until the compositor's output holds its picture.
    void start_showing()
    {
        const Picture picture = memory_picture(memory);
        ASSERT_EQ(picture.width, 640);
        program = spawn(intersect, {}, session.program_env());
        const auto deadline = Clock::now() + Seconds(30);
        RgbImage shot;
        while (place.x < 0 && Clock::now() < deadline) {
            ASSERT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0) << "the program ended before it showed";
            if (session.screenshot(shot)) place = find_picture(shot, picture);
            if (place.x < 0) usleep(100000);
        }
        ASSERT_GE(place.x, 0) << "the output never held the picture at scale 1";
        first_shot = shot;
        ASSERT_EQ(shot.width, output_width);
        ASSERT_EQ(shot.height, output_height);
    }

    ChildEnd end() { return finish(program, Seconds(20)); }
};

TEST_F(WaylandProgram, ShowsTheExactPictureWithItsTitleBarOnTheOutputAndEndsOnAKey)
{
    start_showing();
    std::printf("picture at (%d, %d) of the output\n", place.x, place.y);
    // The window with its title bar lies below the panel and inside the output.
    EXPECT_GE(place.y - title_bar_height, shell_panel_height);
    EXPECT_LE(place.y + 480, output_height);
    EXPECT_LE(place.x + 640, output_width);
    // The title bar comes with the picture, within a second, with the pointer still on the
    // shell's panel, off the window.
    RgbImage shot = first_shot;
    const auto deadline = Clock::now() + Seconds(1);
    while (!title_bar_above(shot, place) && Clock::now() < deadline) {
        usleep(50000);
        ASSERT_TRUE(session.screenshot(shot));
    }
    EXPECT_TRUE(title_bar_above(shot, place))
        << "no title bar above the picture at (" << place.x << ", " << place.y << ")";
    ASSERT_EQ(session.xdotool({"key", "Return"}), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(WaylandProgram, CloseButtonEndsLikeAKey)
{
    start_showing();
    ASSERT_EQ(session.point_at(place.x + 640 - close_button_width / 2, place.y - title_bar_height / 2), 0);
    ASSERT_EQ(session.xdotool({"click", "1"}), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

// SDL's Wayland driver gives a window no surface when the software framebuffer is asked
// for (the environment's SDL_FRAMEBUFFER_ACCELERATION=0): the program cannot show its
// picture and ends with the graphics error at once, instead of waiting unseen.
TEST_F(WaylandProgram, WindowWithoutSurfaceIsTheGraphicsError)
{
    std::vector<std::string> env = session.program_env();
    env.push_back("SDL_FRAMEBUFFER_ACCELERATION=0");
    program = spawn(intersect, {}, env);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "BGI Error: Graphics not initialized (use InitGraph)\n");
    EXPECT_EQ(r.err.rfind("intersect: cannot show the picture: the window has no surface to draw in", 0), 0u) << r.err;
}

// The viewer's window in the Wayland session: the compositor's output holds, pixel for
// pixel, the viewer's PNG at the scale of each frame, fitted and at true size; the title
// it asks for names the plot and its app_id is the desktop entry's name (the client's
// requests, as libwayland logs them); q ends it.
class WaylandPlotWindow : public WaylandProgram {
protected:
    std::string err;
    PlotFrame frame;
    size_t frames_seen = 0;

    // The output holds the frame's window somewhere, within the limit.
    bool output_shows_the_frame(Seconds limit)
    {
        RgbImage expected;
        const std::string png = session.runtime_dir + "-expected.png";
        const bool made = expected_window(INTERSECT_PLOT_VIEW_PATH, plot, frame, png, expected);
        unlink(png.c_str());
        if (!made) return false;
        // A pixel to find the window by: the first of the sheet's ink, or its middle.
        size_t mark = size_t(expected.height / 2) * size_t(expected.width) + size_t(expected.width / 2);
        for (size_t i = 0; i < expected.rgb.size(); ++i)
            if (expected.rgb[i] != plot_window_background && expected.rgb[i] != 0xffffff) {
                mark = i;
                break;
            }
        const int mark_x = int(mark % size_t(expected.width)), mark_y = int(mark / size_t(expected.width));
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            RgbImage shot;
            if (session.screenshot(shot))
                for (int y = 0; y + expected.height <= shot.height; ++y)
                    for (int x = 0; x + expected.width <= shot.width; ++x)
                        if (shot.rgb[size_t(y + mark_y) * size_t(shot.width) + size_t(x + mark_x)] ==
                                expected.rgb[mark] &&
                            pixels_differing(shot.rgb, shot.width, shot.height, expected, x, y) == 0)
                            return true;
            usleep(100000);
        }
        return false;
    }

    bool next_frame()
    {
        if (!wait_for_frame(program, err, frames_seen, frame)) return false;
        frames_seen = plot_frames(err).size();
        return true;
    }

    std::string plot = INTERSECT_SOURCE_DIR_PATH "/tests/golden/intersect-plot-o0.plt";
};

TEST_F(WaylandPlotWindow, ShowsTheViewersPngFittedAndAtTrueSizeTitledWithThePlot)
{
    std::vector<std::string> env = session.program_env();
    env.push_back("INTERSECT_PLOT_VIEW_TRACE=1");
    env.push_back("WAYLAND_DEBUG=client");
    // A copy under another name: the app_id is the desktop entry's, not the file's (SDL's
    // own choice).
    const std::string entry = desktop_entry_name(INTERSECT_SOURCE_DIR_PATH "/app/desktop/intersect-plot-view.desktop");
    ASSERT_EQ(entry, "intersect-plot-view");
    const std::string copy = session.runtime_dir + "/plot-viewer";
    ASSERT_TRUE(copy_program(INTERSECT_PLOT_VIEW_PATH, copy));
    program = spawn(copy, {plot}, env);
    ASSERT_TRUE(next_frame()) << err.substr(0, 2000);
    EXPECT_TRUE(output_shows_the_frame(Seconds(30))) << "fitted, at dpi " << frame.dpi;
    EXPECT_NE(err.find(".set_title(\"" + plot + " - intersect-plot-view\")"), std::string::npos);
    EXPECT_NE(err.find(".set_app_id(\"" + entry + "\")"), std::string::npos);
    for (const char* key : {"1", "plus"}) {
        SCOPED_TRACE(key);
        const std::string dpi = frame.dpi;
        ASSERT_EQ(session.xdotool({"key", key}), 0);
        ASSERT_TRUE(next_frame());
        EXPECT_NE(frame.dpi, dpi);
        EXPECT_TRUE(output_shows_the_frame(Seconds(30))) << "at dpi " << frame.dpi;
    }
    ASSERT_EQ(session.xdotool({"key", "q"}), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// A stream another program writes (gnuplot's PCL 5, tests/view/plot_corpus.h), made here:
// read without a skipped command and shown as the viewer's PNG, fitted and zoomed in.
TEST_F(WaylandPlotWindow, ShowsAStreamGnuplotWritesAsTheViewersPng)
{
    const plot_corpus::CorpusCase c = plot_corpus::corpus_case("gnuplot-pcl5");
    ASSERT_STREQ(c.name, "gnuplot-pcl5");
    const std::string missing = plot_corpus::missing_tools(c);
    if (!missing.empty()) GTEST_SKIP() << missing << " not installed";
    const ProcessResult made = plot_corpus::run_script(session.runtime_dir, c.stream, "");
    ASSERT_EQ(made.status, 0) << made.err;
    plot = session.runtime_dir + "/stream.plt";
    std::vector<std::string> env = session.program_env();
    env.push_back("INTERSECT_PLOT_VIEW_TRACE=1");
    program = spawn(INTERSECT_PLOT_VIEW_PATH, {plot}, env);
    ASSERT_TRUE(next_frame()) << err.substr(0, 2000);
    EXPECT_EQ(err.find("skipped"), std::string::npos) << err;
    EXPECT_TRUE(output_shows_the_frame(Seconds(30))) << "fitted, at dpi " << frame.dpi;
    ASSERT_EQ(session.xdotool({"key", "plus"}), 0);
    ASSERT_TRUE(next_frame());
    EXPECT_TRUE(output_shows_the_frame(Seconds(30))) << "at dpi " << frame.dpi;
    ASSERT_EQ(session.xdotool({"key", "q"}), 0);
    EXPECT_EQ(end().status, 0);
}

}  // namespace
