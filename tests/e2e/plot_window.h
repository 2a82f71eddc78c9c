// The viewer's window for the end-to-end tests: the frames it tells on standard error
// (INTERSECT_PLOT_VIEW_TRACE, the tests' hook), and the picture a frame must show: the
// viewer's own PNG at the frame's scale, cut where the sheet stands in the window, on the
// grey background.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/x_session.h"
#include "tests/support/png_read.h"

struct PlotFrame {
    std::string dpi;  // as told, %.17g: given back to --dpi, the same scale
    long left = 0, top = 0;
    int sheet_width = 0, sheet_height = 0, window_width = 0, window_height = 0;
};

constexpr uint32_t plot_window_background = 0x808080;

// The frames told so far in the text of standard error.
inline std::vector<PlotFrame> plot_frames(const std::string& err)
{
    std::vector<PlotFrame> frames;
    const std::string mark = "intersect-plot-view: frame: dpi ";
    for (size_t at = err.find(mark); at != std::string::npos; at = err.find(mark, at + 1)) {
        char dpi[64] = {};
        PlotFrame f;
        if (std::sscanf(err.c_str() + at + mark.size(), "%63s sheet %ld %ld %d %d window %d %d", dpi, &f.left, &f.top,
                        &f.sheet_width, &f.sheet_height, &f.window_width, &f.window_height) == 7) {
            f.dpi = dpi;
            frames.push_back(f);
        }
    }
    return frames;
}

// Waits until the program has told more than `seen` frames, then for the frames to stop
// coming for a moment (a resize brings several); the last one.
inline bool wait_for_frame(Child& program, std::string& err, size_t seen, PlotFrame& frame, Seconds limit = Seconds(20))
{
    const auto deadline = Clock::now() + limit;
    size_t count = 0;
    auto quiet_since = Clock::now();
    while (Clock::now() < deadline) {
        drain(program.err, err);
        const std::vector<PlotFrame> frames = plot_frames(err);
        if (frames.size() != count) {
            count = frames.size();
            quiet_since = Clock::now();
        }
        if (count > seen && Clock::now() - quiet_since > Seconds(0.3)) {
            frame = frames.back();
            return true;
        }
        usleep(5000);
    }
    return false;
}

// The window a frame must show, from the viewer's PNG of the plot at the frame's scale
// (with the options the window was given, such as --paper).
inline bool expected_window(const std::string& viewer, const std::string& plot, const PlotFrame& frame,
                            const std::string& scratch_png, RgbImage& expected,
                            const std::vector<std::string>& options = {})
{
    std::vector<std::string> args = options;
    for (const std::string& a : {std::string("--dpi"), frame.dpi, plot, scratch_png}) args.push_back(a);
    Child render = spawn(viewer, args, {});
    if (finish(render, Seconds(60)).status != 0) return false;
    RgbImage png;
    if (!read_png_rgb(scratch_png, png) || png.width != frame.sheet_width || png.height != frame.sheet_height)
        return false;
    expected.width = frame.window_width;
    expected.height = frame.window_height;
    expected.rgb.assign(size_t(expected.width) * size_t(expected.height), plot_window_background);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const long sx = x - frame.left, sy = y - frame.top;
            if (sx >= 0 && sy >= 0 && sx < png.width && sy < png.height)
                expected.rgb[size_t(y) * size_t(expected.width) + size_t(x)] =
                    png.rgb[size_t(sy) * size_t(png.width) + size_t(sx)];
        }
    return true;
}

// How many pixels of the picture at (x0, y0) of the shot differ from it; every one where
// it does not fit.
inline size_t pixels_differing(const std::vector<uint32_t>& shot, int shot_width, int shot_height,
                               const RgbImage& picture, int x0, int y0)
{
    if (x0 < 0 || y0 < 0 || x0 + picture.width > shot_width || y0 + picture.height > shot_height)
        return picture.rgb.size();
    size_t differing = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            differing += shot[size_t(y0 + y) * size_t(shot_width) + size_t(x0 + x)] !=
                         picture.rgb[size_t(y) * size_t(picture.width) + size_t(x)];
    return differing;
}

// The desktop entry's name (its file's, without .desktop), which the window's class and
// app_id must be.
inline std::string desktop_entry_name(const std::string& entry_path)
{
    return std::filesystem::exists(entry_path) ? std::filesystem::path(entry_path).stem().string() : std::string();
}

// A copy of the program under another name, made executable: what the window is called
// must not come from the name of the program's file, which SDL would take.
inline bool copy_program(const std::string& from, const std::string& to)
{
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) &&
           (std::filesystem::permissions(to, std::filesystem::perms::owner_all, error), !error);
}
