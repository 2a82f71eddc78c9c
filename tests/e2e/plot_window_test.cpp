// The viewer's window on a virtual X server: every frame it shows is, pixel for pixel, the
// viewer's own PNG of the plot at the frame's scale where the sheet stands, on grey; each
// key and the mouse do what --help says; saving and printing write the files OUT writes.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>

#include "tests/e2e/plot_window.h"
#include "tests/support/files.h"
#include "tests/view/plot_corpus.h"

namespace {

const std::string viewer = INTERSECT_PLOT_VIEW_PATH;
const std::string golden_plot = INTERSECT_SOURCE_DIR_PATH "/tests/golden/intersect-plot-o0.plt";
const std::string desktop_entry = INTERSECT_SOURCE_DIR_PATH "/app/desktop/intersect-plot-view.desktop";

// A name that the title must show escaped, and that a shell would take apart.
const std::string plot_name = "o0 $(touch x);\x01.plt";
const std::string plot_title_name = "o0 $(touch x);\\x01.plt";

std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void remove_all(const std::string& dir)
{
    for (const std::string& name : names_in(dir)) {
        const std::string path = dir + "/" + name;
        struct stat s;
        if (lstat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode))
            remove_all(path);
        else
            unlink(path.c_str());
    }
    rmdir(dir.c_str());
}

// A PDF with its creation date taken out, which is all that differs between two writes.
std::string pdf_without_date(const std::string& path)
{
    std::string bytes = read_file(path);
    const size_t at = bytes.find("/CreationDate");
    if (at != std::string::npos) bytes.erase(at, bytes.find(')', at) - at);
    return bytes;
}

class PlotWindow : public ::testing::Test {
protected:
    XServer server;
    std::string dir;  // the plot's directory, where the saved files go
    std::string plot;
    std::string program_path = viewer;  // the program the window is of
    Child program;
    std::string err;
    Window window = 0;
    PlotFrame frame;
    size_t frames_seen = 0;

    void SetUp() override
    {
        ASSERT_TRUE(server.start("1600x1200x24")) << "Xvfb did not start";
        char made[] = "/tmp/intersect-plot-window-XXXXXX";
        ASSERT_NE(mkdtemp(made), nullptr);
        dir = made;
        plot = dir + "/" + plot_name;
        std::ofstream(plot, std::ios::binary) << read_file(golden_plot);
        // lp as a script that keeps its arguments and a copy of the file it is given.
        mkdir((dir + "/bin").c_str(), 0700);
        std::ofstream(dir + "/bin/lp") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$LP_DIR/lp-arguments\"\n"
                                          "for last; do :; done\ncp \"$last\" \"$LP_DIR/printed.pdf\"\n";
        chmod((dir + "/bin/lp").c_str(), 0700);
    }

    void TearDown() override
    {
        if (program.pid > 0) finish(program, Seconds(1));
        server.stop();
        remove_all(dir);
    }

    void start(const std::vector<std::string>& args, const std::string& title, const std::string& input = {},
               const std::function<void()>& before_exec = {})
    {
        const std::string path = std::string("PATH=") + dir + "/bin:" + std::getenv("PATH");
        program = spawn(program_path, args,
                        {"DISPLAY=" + server.display, "INTERSECT_PLOT_VIEW_TRACE=1", path, "LP_DIR=" + dir + "/lp"},
                        input, before_exec);
        mkdir((dir + "/lp").c_str(), 0700);
        window = find_window(server.x, title, Seconds(20));
        ASSERT_NE(window, 0u) << "no window titled " << title;
        ASSERT_TRUE(next_frame());
        // The keyboard's focus on the window, and SDL's notice of it, before the first key:
        // a key that comes with the focus can be lost.
        ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}), 0);
        usleep(500000);
    }

    bool next_frame()
    {
        if (!wait_for_frame(program, err, frames_seen, frame)) return false;
        frames_seen = plot_frames(err).size();
        return true;
    }

    // The window holds the PNG at the frame's scale where the frame puts the sheet.
    void expect_the_frame_shown(const std::vector<std::string>& options = {})
    {
        RgbImage expected;
        ASSERT_TRUE(expected_window(viewer, plot, frame, dir + "/lp/expected.png", expected, options));
        WindowPixels pixels;
        ASSERT_TRUE(read_window(server.x, window, pixels));
        ASSERT_EQ(pixels.width, frame.window_width);
        ASSERT_EQ(pixels.height, frame.window_height);
        EXPECT_EQ(pixels_differing(pixels.rgb, pixels.width, pixels.height, expected, 0, 0), 0u)
            << "at dpi " << frame.dpi << ", sheet at " << frame.left << ", " << frame.top;
        unlink((dir + "/lp/expected.png").c_str());
    }

    int xdotool(const std::vector<std::string>& args)
    {
        Child tool = spawn("/usr/bin/xdotool", args, {"DISPLAY=" + server.display});
        return finish(tool, Seconds(20)).status;
    }

    // A key, then the frame it brings.
    PlotFrame after_key(const std::string& key)
    {
        EXPECT_EQ(xdotool({"windowfocus", std::to_string(window), "key", key}), 0);
        EXPECT_TRUE(next_frame()) << "no frame after " << key;
        return frame;
    }

    // A key, then the line it brings on standard error.
    bool key_says(const std::string& key, const std::string& said)
    {
        if (xdotool({"windowfocus", std::to_string(window), "key", key}) != 0) return false;
        const std::string line = "intersect-plot-view: " + said + "\n";
        const auto deadline = Clock::now() + Seconds(20);
        while (err.find(line) == std::string::npos && Clock::now() < deadline) {
            drain(program.err, err);
            usleep(5000);
        }
        return err.find(line) != std::string::npos;
    }

    void point_at(int x, int y)
    {
        ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)}), 0);
    }

    ChildEnd end() { return finish(program, Seconds(20)); }
};

bool is_fitted(const PlotFrame& f)
{
    const int room_x = f.window_width - 16, room_y = f.window_height - 16;
    return f.sheet_width <= room_x + 1 && f.sheet_height <= room_y + 1 &&
           (std::abs(f.sheet_width - room_x) <= 1 || std::abs(f.sheet_height - room_y) <= 1) &&
           std::abs(2 * f.left + f.sheet_width - f.window_width) <= 1 &&
           std::abs(2 * f.top + f.sheet_height - f.window_height) <= 1;
}

// The sheet's point under (x, y) stays there within a pixel when the scale changes.
void expect_kept_under(const PlotFrame& before, const PlotFrame& after, int x, int y)
{
    const double ratio = std::stod(after.dpi) / std::stod(before.dpi);
    EXPECT_NEAR(x - after.left, (x - before.left) * ratio, 1.0);
    EXPECT_NEAR(y - after.top, (y - before.top) * ratio, 1.0);
}

TEST_F(PlotWindow, EveryKeyAndTheMouseShowTheViewersPngAtTheirScale)
{
    start({plot}, dir + "/" + plot_title_name + " - intersect-plot-view");
    const PlotFrame first = frame;
    EXPECT_TRUE(is_fitted(first)) << first.window_width << "x" << first.window_height;
    expect_the_frame_shown();

    // True size: the X screen's pixels per inch by its millimetres, round the window's
    // middle while the pointer is outside.
    PlotFrame f = after_key("1");
    const int screen = DefaultScreen(server.x);
    EXPECT_NEAR(std::stod(f.dpi), 25.4 * DisplayWidth(server.x, screen) / DisplayWidthMM(server.x, screen), 1e-9);
    expect_kept_under(first, f, first.window_width / 2, first.window_height / 2);
    expect_the_frame_shown();

    // Zoom by key and wheel round the pointer.
    const int px = frame.window_width / 3, py = frame.window_height / 4;
    point_at(px, py);
    const double step = std::sqrt(2.0);
    const struct {
        const char* key;
        double factor;
    } zooms[] = {{"plus", step}, {"minus", 1 / step}, {"KP_Add", step}, {"KP_Subtract", 1 / step}, {"equal", step}};
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.key);
        const PlotFrame before = frame;
        f = after_key(z.key);
        EXPECT_NEAR(std::stod(f.dpi) / std::stod(before.dpi), z.factor, 1e-12);
        expect_kept_under(before, f, px, py);
    }
    expect_the_frame_shown();
    for (const char* button : {"4", "5"}) {
        SCOPED_TRACE(button);
        const PlotFrame before = frame;
        ASSERT_EQ(xdotool({"click", button}), 0);
        ASSERT_TRUE(next_frame());
        EXPECT_NEAR(std::stod(frame.dpi) / std::stod(before.dpi), std::string(button) == "4" ? step : 1 / step, 1e-12);
        expect_kept_under(before, frame, px, py);
    }

    // The arrows move the sheet by an eighth of the window.
    struct Move {
        const char* key;
        int dx, dy;
    } moves[] = {{"Left", 1, 0}, {"Right", -1, 0}, {"Up", 0, 1}, {"Down", 0, -1}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.key);
        const PlotFrame before = frame;
        f = after_key(m.key);
        EXPECT_EQ(f.dpi, before.dpi);
        EXPECT_EQ(f.left - before.left, m.dx * (before.window_width / 8));
        EXPECT_EQ(f.top - before.top, m.dy * (before.window_height / 8));
    }

    // A drag with the first button moves the sheet with the pointer.
    {
        const PlotFrame before = frame;
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        point_at(px + 40, py + 30);
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
        ASSERT_TRUE(next_frame());
        EXPECT_EQ(frame.left - before.left, 40);
        EXPECT_EQ(frame.top - before.top, 30);
        expect_the_frame_shown();
    }

    // Zoomed far in, only the window's part of the sheet is drawn, still the PNG's pixels.
    for (int i = 0; i < 3; ++i) after_key("plus");
    expect_the_frame_shown();

    // Fit brings the first frame back.
    f = after_key("f");
    EXPECT_EQ(f.dpi, first.dpi);
    EXPECT_EQ(f.left, first.left);
    EXPECT_EQ(f.top, first.top);

    // A fitted sheet follows the window's size.
    ASSERT_EQ(xdotool({"windowsize", std::to_string(window), "700", "900"}), 0);
    ASSERT_TRUE(next_frame());
    EXPECT_EQ(frame.window_width, 700);
    EXPECT_EQ(frame.window_height, 900);
    EXPECT_TRUE(is_fitted(frame));
    expect_the_frame_shown();

    ASSERT_EQ(xdotool({"windowfocus", std::to_string(window), "key", "q"}), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(PlotWindow, SavesBesideThePlotNeverOverAFileAndPrintsTheSamePdfThroughLp)
{
    start({plot}, dir + "/" + plot_title_name + " - intersect-plot-view");
    const std::string stem = dir + "/o0 $(touch x);\x01";
    // The files OUT writes, for the oracle.
    for (const char* extension : {".pdf", ".svg", ".png"}) {
        Child out = spawn(viewer, {plot, dir + "/lp/out" + extension}, {});
        ASSERT_EQ(finish(out, Seconds(60)).status, 0);
    }
    const struct {
        const char* key;
        const char* extension;
    } saves[] = {{"s", ".pdf"}, {"v", ".svg"}, {"g", ".png"}, {"s", ".pdf"}};
    int pdfs = 0;
    for (const auto& save : saves) {
        SCOPED_TRACE(save.key);
        const std::string said = save.extension == std::string(".pdf") && pdfs++ ? "-2.pdf" : save.extension;
        const std::string name = stem + said;
        ASSERT_TRUE(key_says(save.key, "saved " + dir + "/o0 $(touch x);\\x01" + said)) << err;
        if (save.extension == std::string(".pdf"))
            EXPECT_EQ(pdf_without_date(name), pdf_without_date(dir + "/lp/out.pdf"));
        else
            EXPECT_EQ(read_file(name), read_file(dir + "/lp/out" + save.extension));
    }

    ASSERT_TRUE(key_says("p", "sent " + dir + "/" + plot_title_name + " to the printer")) << err;
    // lp had the plot's name as the title and the file after "--", each one argument.
    const std::vector<std::string> arguments = lines_of(read_file(dir + "/lp/lp-arguments"));
    ASSERT_EQ(arguments.size(), 4u);
    EXPECT_EQ(arguments[0], "-t");
    EXPECT_EQ(arguments[1], plot);
    EXPECT_EQ(arguments[2], "--");
    EXPECT_EQ(pdf_without_date(dir + "/lp/printed.pdf"), pdf_without_date(dir + "/lp/out.pdf"));
    // The PDF's directory is gone once lp has read it.
    struct stat s;
    EXPECT_NE(lstat(arguments[3].c_str(), &s), 0) << arguments[3];
    EXPECT_NE(lstat(arguments[3].substr(0, arguments[3].rfind('/')).c_str(), &s), 0);

    ASSERT_EQ(xdotool({"windowfocus", std::to_string(window), "key", "Escape"}), 0);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    // Nothing ran the name through a shell, and nothing else was written beside the plot.
    std::vector<std::string> expected{"bin", "lp", plot_name, stem.substr(dir.size() + 1) + "-2.pdf"};
    for (const char* extension : {".pdf", ".png", ".svg"}) expected.push_back(stem.substr(dir.size() + 1) + extension);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir), expected);
}

TEST_F(PlotWindow, StandardInputIsShownTheSameSavedAsPlotAndTheCloseButtonEnds)
{
    start({"-"}, "standard input - intersect-plot-view", read_file(golden_plot), [this] { (void)!chdir(dir.c_str()); });
    EXPECT_TRUE(is_fitted(frame));
    expect_the_frame_shown();
    // The desktop's 64-pixel icon on the window.
    RgbImage icon, desktop_icon;
    bool opaque = false;
    ASSERT_TRUE(window_icon_of(server.x, window, icon, opaque)) << "the window has no _NET_WM_ICON";
    ASSERT_TRUE(read_png_rgb(INTERSECT_ICON_64_PATH, desktop_icon));
    EXPECT_EQ(icon.width, 64);
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(icon.rgb == desktop_icon.rgb);
    // Saved into the working directory, as plot.pdf.
    ASSERT_TRUE(key_says("s", "saved plot.pdf")) << err;
    EXPECT_EQ(read_file(dir + "/plot.pdf").rfind("%PDF-", 0), 0u);
    send_delete_window(server.x, window);
    const ChildEnd r = end();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// The sheet is the paper OUT would have: Letter's shape, the PNG on Letter.
TEST_F(PlotWindow, ShowsThePaperOutWouldHave)
{
    start({"--paper", "Letter", plot}, dir + "/" + plot_title_name + " - intersect-plot-view");
    EXPECT_TRUE(is_fitted(frame));
    EXPECT_NEAR(double(frame.sheet_width) / frame.sheet_height, 279.4 / 215.9, 0.01);
    expect_the_frame_shown({"--paper", "Letter"});
    ASSERT_EQ(xdotool({"windowfocus", std::to_string(window), "key", "q"}), 0);
    EXPECT_EQ(end().status, 0);
}

// The streams other programs write (tests/view/plot_corpus.h), made here: graph's with its
// symbols and dashes, gnuplot's PCL 5 round its HP-GL/2, pstoedit's HP-GL/2 with a fill;
// each read without a skipped command and shown as the viewer's PNG, fitted and zoomed in.
TEST_F(PlotWindow, ShowsOtherProgramsStreamsAsTheViewersPng)
{
    for (const char* name : {"graph-symbols-dashed", "gnuplot-pcl5", "pstoedit-hpgl2"}) {
        SCOPED_TRACE(name);
        const plot_corpus::CorpusCase c = plot_corpus::corpus_case(name);
        ASSERT_STREQ(c.name, name);
        const std::string missing = plot_corpus::missing_tools(c);
        if (!missing.empty()) {
            std::printf("[  SKIPPED ] %s: %s not installed\n", name, missing.c_str());
            continue;
        }
        const ProcessResult made = plot_corpus::run_script(dir, c.stream, "");
        ASSERT_EQ(made.status, 0) << made.err;
        plot = dir + "/stream.plt";
        err.clear();
        frames_seen = 0;
        start({plot}, plot + " - intersect-plot-view");
        EXPECT_EQ(err.find("skipped"), std::string::npos) << err;
        EXPECT_TRUE(is_fitted(frame));
        expect_the_frame_shown();
        after_key("plus");
        after_key("plus");
        expect_the_frame_shown();
        ASSERT_EQ(xdotool({"windowfocus", std::to_string(window), "key", "q"}), 0);
        EXPECT_EQ(end().status, 0);
    }
}

// The window's class is the desktop entry's name, also where the program's file is called
// otherwise (SDL's own choice is the file's name).
TEST_F(PlotWindow, ClassIsTheDesktopEntrysNameWhateverTheProgramIsCalled)
{
    const std::string entry = desktop_entry_name(desktop_entry);
    ASSERT_EQ(entry, "intersect-plot-view");
    program_path = dir + "/bin/plot-viewer";
    ASSERT_TRUE(copy_program(viewer, program_path));
    start({plot}, dir + "/" + plot_title_name + " - intersect-plot-view");
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(server.x, window, &hint), 0) << "the window has no WM_CLASS";
    EXPECT_STREQ(hint.res_name, entry.c_str());
    EXPECT_STREQ(hint.res_class, entry.c_str());
    XFree(hint.res_name);
    XFree(hint.res_class);
    ASSERT_EQ(xdotool({"windowfocus", std::to_string(window), "key", "q"}), 0);
    EXPECT_EQ(end().status, 0);
}

TEST(PlotWindowWithoutDisplay, OneLineAndStatusOne)
{
    struct {
        std::vector<std::string> env;
        std::string line;
    } cases[] = {
        {{}, "intersect-plot-view: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n"},
        {{"DISPLAY=:9999"}, "intersect-plot-view: no display: cannot connect to the X display :9999\n"},
        {{"WAYLAND_DISPLAY=nowhere", "XDG_RUNTIME_DIR"},
         "intersect-plot-view: no display: WAYLAND_DISPLAY is set, but not XDG_RUNTIME_DIR, where its socket is\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Child program = spawn(viewer, {golden_plot}, c.env);
        const ChildEnd r = finish(program, Seconds(20));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.line);
    }
}

}  // namespace
