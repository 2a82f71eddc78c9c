// Ours beside the peer library on the same random segments, in one run:
//   HP-GL/2 to a regular file: ours (clip + map + emission through the 128-byte buffer)
//     against the peer's HP-GL/2 plotter;
//   640 x 480 bitmap: ours (clip + map + line into the in-memory framebuffer) against the
//     peer's PNM and PNG plotters;
//   and the floor that the hand-overs set: as many 128-byte writes as our plot file holds.
// The peer draws no clipped segments of its own (its HP-GL/2 output is not cut to the
// window), so it is given the segments already cut to the window by our clip, and only
// the visible ones; the cutting is not charged to it. Rates count all N segments.
//
//   peer-bench [--segments N] [--runs R] [--seed S] [--ours-only]
//
// --ours-only runs our two paths alone (for a profiler), with no peer and no ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <plot.h>

#include "bench/bench_plot.h"
#include "platform/fp_traps.h"
#include "platform/screen.h"
#include "plot/channel.h"
#include "plot/clip.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct ClippedSegment {
    double x1, y1, x2, y2;
    int color;
};

long file_size(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Ours, HP-GL/2 to a regular file: channel open, prologue, every segment, epilogue, close.
double ours_hpgl(const std::vector<Segment>& segs, const std::string& path)
{
    const Clock::time_point t0 = Clock::now();
    bench_open_channel(path.c_str());
    bench_set_up(true);
    for (const Segment& s : segs) plot_segment(s);
    plotter_finish();
    close_plot_channel();
    return seconds_since(t0);
}

// Ours on the in-memory 640 x 480 screen: graphics start, every segment.
double ours_screen(const std::vector<Segment>& segs)
{
    const Clock::time_point t0 = Clock::now();
    bench_set_up(false);
    for (const Segment& s : segs) draw_world_line(s.a, s.b, s.color);
    return seconds_since(t0);
}

// The floor of the hand-overs: count bytes written to a regular file 128 at a time.
double hand_over_floor(long count, const std::string& path)
{
    static const uint8_t block[plot_buffer_size] = {};
    const Clock::time_point t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    for (long done = 0; done < count; done += plot_buffer_size) {
        const size_t n = size_t(std::min<long>(plot_buffer_size, count - done));
        if (::write(fd, block, n) != ssize_t(n)) {
            std::perror("write");
            std::exit(1);
        }
    }
    ::close(fd);
    return seconds_since(t0);
}

// The peer on the clipped segments, the pen colour set before every stroke.
double peer(const char* type, const std::vector<ClippedSegment>& segs, const WorldRect& world,
            const std::string& path)
{
    FpTrapsMasked masked;
    const Clock::time_point t0 = Clock::now();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    plPlotterParams* params = pl_newplparams();
    pl_setplparam(params, "BITMAPSIZE", const_cast<char*>("640x480"));
    plPlotter* pl = pl_newpl_r(type, nullptr, out, stderr, params);
    if (pl == nullptr || pl_openpl_r(pl) < 0) {
        std::fprintf(stderr, "peer-bench: the %s plotter cannot be opened\n", type);
        std::exit(1);
    }
    pl_fspace_r(pl, double(world.min.x), double(world.min.y), double(world.max.x),
                double(world.max.y));
    for (const ClippedSegment& s : segs) {
        const PaletteEntry& c = screen_palette[s.color];
        pl_pencolor_r(pl, c.r * 257, c.g * 257, c.b * 257);
        pl_fline_r(pl, s.x1, s.y1, s.x2, s.y2);
    }
    pl_closepl_r(pl);
    pl_deletepl_r(pl);
    pl_deleteplparams(params);
    std::fclose(out);
    return seconds_since(t0);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long number_after(int& i, int argc, char** argv)
{
    if (i + 1 >= argc) {
        std::fprintf(stderr, "peer-bench: %s needs a value\n", argv[i]);
        std::exit(64);
    }
    return std::strtol(argv[++i], nullptr, 10);
}

}  // namespace

int main(int argc, char** argv)
{
    long n = 1000000, runs = 5, seed = 1;
    bool ours_only = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--ours-only")) ours_only = true;
        else if (!std::strcmp(argv[i], "--segments")) n = number_after(i, argc, argv);
        else if (!std::strcmp(argv[i], "--runs")) runs = number_after(i, argc, argv);
        else if (!std::strcmp(argv[i], "--seed")) seed = number_after(i, argc, argv);
        else {
            std::fprintf(stderr,
                         "usage: peer-bench [--segments N] [--runs R] [--seed S] [--ours-only]\n");
            return 64;
        }
    }
    if (n < 1 || runs < 1) return 64;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each run's line as soon as it is done

    init_plot_state();
    const std::vector<Segment> segs = make_segments(size_t(n), uint64_t(seed));
    bench_set_up(false);
    const WorldRect world = bench_world();
    std::vector<ClippedSegment> clipped;
    for (const Segment& s : segs) {
        Vec2 a = s.a, b = s.b;
        bool visible = false;
        clip_segment(a, b, plot_state.clip, visible);
        if (visible) {
            clipped.push_back({double(a.x), double(a.y), double(b.x), double(b.y), s.color});
        }
    }
    std::printf("%ld segments (seed %ld), %zu of them touch the window; %ld runs\n", n, seed,
                clipped.size(), runs);

    const std::string ours_file = bench_scratch_path("ours.plt");
    const std::string peer_file = bench_scratch_path("peer.out");
    const std::string floor_file = bench_scratch_path("floor.out");
    if (ours_only) {
        for (long run = 1; run <= runs; ++run) {
            const double t_ours = ours_hpgl(segs, ours_file);
            const double t_screen = ours_screen(segs);
            std::printf("run %ld: HP-GL/2 ours %.3g/s | 640x480 ours %.3g/s\n", run,
                        double(n) / t_ours, double(n) / t_screen);
        }
        std::remove(ours_file.c_str());
        return 0;
    }
    struct Row {
        const char* name;
        std::vector<double> rate;
    };
    Row rows[] = {{"ours HP-GL/2 file", {}}, {"peer HP-GL/2 file", {}},
                  {"128-byte writes alone", {}}, {"ours 640x480 screen", {}},
                  {"peer PNM 640x480", {}}, {"peer PNG 640x480", {}}};
    std::vector<double> ratio_hpgl, ratio_pnm, ratio_png, share_of_floor;
    long ours_bytes = 0, peer_bytes = 0;
    const double segments = double(n);
    for (long run = 1; run <= runs; ++run) {
        const double t_ours = ours_hpgl(segs, ours_file);
        ours_bytes = file_size(ours_file);
        const double t_peer = peer("hpgl", clipped, world, peer_file);
        peer_bytes = file_size(peer_file);
        const double t_floor = hand_over_floor(ours_bytes, floor_file);
        const double t_screen = ours_screen(segs);
        const double t_pnm = peer("pnm", clipped, world, peer_file);
        const double t_png = peer("png", clipped, world, peer_file);
        const double t[] = {t_ours, t_peer, t_floor, t_screen, t_pnm, t_png};
        for (int r = 0; r < 6; ++r) rows[r].rate.push_back(segments / t[r]);
        ratio_hpgl.push_back(t_peer / t_ours);
        ratio_pnm.push_back(t_pnm / t_screen);
        ratio_png.push_back(t_png / t_screen);
        share_of_floor.push_back(t_floor / t_ours);
        std::printf("run %ld: HP-GL/2 ours %.3g/s peer %.3g/s ratio %.2f | floor %.3g/s | "
                    "640x480 ours %.3g/s PNM %.3g/s ratio %.1f PNG %.3g/s ratio %.1f\n",
                    run, segments / t_ours, segments / t_peer, t_peer / t_ours,
                    segments / t_floor, segments / t_screen, segments / t_pnm, t_pnm / t_screen,
                    segments / t_png, t_png / t_screen);
    }
    std::remove(ours_file.c_str());
    std::remove(peer_file.c_str());
    std::remove(floor_file.c_str());

    std::printf("\nmedian of %ld runs, segments per second:\n", runs);
    for (const Row& r : rows) std::printf("  %-24s %12.0f\n", r.name, median(r.rate));
    std::printf("ratio ours / peer (median):\n");
    std::printf("  HP-GL/2 to a file         %6.2f   (target at least 2)\n", median(ratio_hpgl));
    std::printf("  640x480: screen / PNM     %6.1f   (target at least 10)\n", median(ratio_pnm));
    std::printf("  640x480: screen / PNG     %6.1f\n", median(ratio_png));
    std::printf("hand-over floor: the 128-byte writes alone take %.0f%% of our HP-GL/2 time\n",
                100 * median(share_of_floor));
    std::printf("plot files: ours %ld bytes (%ld hand-overs), peer %ld bytes\n", ours_bytes,
                (ours_bytes + plot_buffer_size - 1) / plot_buffer_size, peer_bytes);
    return 0;
}
