// The cost of the build's arithmetic (the x87 or the software real) in the whole program:
// the whole picture from set_up_plot to end_drawing, and the plot path per segment (clip,
// map, HP-GL/2 through the 128-byte buffer) beside the floor that its hand-overs set.
// Prints "name value" lines, medians of --runs runs; scripts/bench.sh runs a release build
// and a software-real build in turn, one run each, and takes the ratios run by run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/driver.h"
#include "bench/bench_plot.h"
#include "plot/channel.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"
#include "tests/support/drawing.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds per picture, over `count` pictures.
double pictures(bool plotter, int count, const std::string& path)
{
    // The plot file is opened once, before the clock starts, and the pictures follow one
    // another in it: the figure is the pictures', not that of emptying and reopening a file.
    if (plotter) {
        bench_remove_scratch(path);
        bench_open_channel(path.c_str());
    } else {
        select_plot_channel(plot_channel_parallel);
    }
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < count; ++i) {
        prepare_drawing(plotter);
        draw_picture();
    }
    const double t = seconds_since(t0);
    if (plotter) close_plot_channel();
    return t / count;
}

// Seconds per segment of the plot path; bytes receives the size of the plot.
double plot_path(const std::vector<Segment>& segs, const std::string& path, long& bytes)
{
    bench_remove_scratch(path);
    const Clock::time_point t0 = Clock::now();
    bench_open_channel(path.c_str());
    bench_set_up(true);
    for (const Segment& s : segs) plot_segment(s);
    plotter_finish();
    close_plot_channel();
    const double t = seconds_since(t0);
    struct stat st {};
    bytes = ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
    return t / double(segs.size());
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    init_plot_state();
    const std::string plot = bench_scratch_path("arith.plt");
    const std::string floor = bench_scratch_path("arith-floor.out");
    const std::vector<Segment> segs = make_segments(200000, 20261223);
    std::vector<double> off, on, segment, floor_per_segment;
    for (int r = 0; r < runs; ++r) {
        off.push_back(pictures(false, 200, plot));
        on.push_back(pictures(true, 200, plot));
        long bytes = 0;
        segment.push_back(plot_path(segs, plot, bytes));
        floor_per_segment.push_back(bench_hand_over_floor(bytes, floor) / double(segs.size()));
    }
    bench_remove_scratch(plot);
    bench_remove_scratch(floor);
#ifdef INTERSECT_HARDWARE_EXTENDED
    std::printf("arithmetic x87\n");
#else
    std::printf("arithmetic software\n");
#endif
    std::printf("picture_plotter_off_us %.1f\n", 1e6 * median(off));
    std::printf("picture_plotter_on_us %.1f\n", 1e6 * median(on));
    std::printf("plot_path_ns_per_segment %.1f\n", 1e9 * median(segment));
    std::printf("hand_over_floor_ns_per_segment %.1f\n", 1e9 * median(floor_per_segment));
    return 0;
}
