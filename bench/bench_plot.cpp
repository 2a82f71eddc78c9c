/*
 * Brings the shared plot state to the driver's settings for a timed run, and supplies the random
 * segments, the plot path for one of them and a loop of bare writes to compare it with. For a
 * plotter run the channel is opened first, then bench_set_up is called, then plot_segment once per
 * segment. make_segments restores the plot state it changes, and the write loop does not use that
 * state at all.
 */
#include "bench/bench_plot.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

#include "app/driver.h"
#include "plot/channel.h"
#include "plot/clip.h"
#include "plot/fit.h"
#include "plot/graphics.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"
#include "tests/support/files.h"

void bench_open_channel(const char* path)
{
    // The name goes into the channel first, because the selection that follows is given no path.
    text_assign(path, plot_state.plot_channel.name);
    select_plot_channel(plot_channel_reopen);
}

void bench_set_up(bool plotter_on)
{
    set_builtin_settings(plotter_on);
    set_up_devices();
}

WorldRect bench_world() { return plot_state.world; }

std::vector<Segment> make_segments(size_t n, uint64_t seed)
{
    // The window as the driver's set-up computes it; the plot state is left as it was.
    const PlotState saved = plot_state;
    // This overwrites the shared state, so the world window must be copied out before the saved
    // state is put back.
    set_builtin_settings(false);
    set_world_from_scale(plot_state.scale_cm);
    const WorldRect world = plot_state.world;
    plot_state = saved;
    const double w = double(world.max.x - world.min.x);
    const double h = double(world.max.y - world.min.y);
    const double cx = double(world.min.x) + w / 2, cy = double(world.min.y) + h / 2;
    std::mt19937_64 rng(seed);
    // One and a half widths on either side of the centre: a window from -20 to 20 gives x from -60
    // to 60.
    std::uniform_real_distribution<double> ux(cx - 1.5 * w, cx + 1.5 * w);
    std::uniform_real_distribution<double> uy(cy - 1.5 * h, cy + 1.5 * h);
    std::uniform_int_distribution<int> uc(1, 15);
    std::vector<Segment> segs(n);
    for (Segment& s : segs) {
        // A braced list is evaluated left to right, so x is drawn before y and the sequence for a
        // seed stays fixed.
        s.a = {ux(rng), uy(rng)};
        s.b = {ux(rng), uy(rng)};
        s.color = int16_t(uc(rng));
    }
    return segs;
}

void plot_segment(Segment s)
{
    PlotState& st = plot_state;
    CutSegment cut;
    cut.pa = cut.pb = DevPoint{};
    cut_and_map(s.a, s.b, cut);
    // Stored for segments that are cut away too, so the state tells of the latest segment.
    st.visible = cut.visible;
    if (cut.visible) {
        plotter_stroke(cut.pa, cut.pb, s.color);
    }
}

std::string bench_scratch_path(const char* stem)
{
    std::string name = "bench-";  // appended, not concatenated: GCC 12 warns falsely on the latter
    name += stem;
    return temp_path(name);
}

void bench_remove_scratch(const std::string& path)
{
    struct stat st {};
    // lstat does not follow links, so a symbolic link is left in place, and a missing file is
    // passed over.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

double bench_hand_over_floor(long count, const std::string& path)
{
    static const char chunk[plot_buffer_size] = {};
    bench_remove_scratch(path);
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // A count of 300 gives writes of 128, 128 and 44 bytes; zero or a negative count writes
    // nothing. A short write ends the program like a failed one.
    for (long done = 0; done < count; done += plot_buffer_size) {
        const size_t n = size_t(std::min<long>(plot_buffer_size, count - done));
        if (::write(fd, chunk, n) != ssize_t(n)) {
            std::perror("write");
            std::exit(1);
        }
    }
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
