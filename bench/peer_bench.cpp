// Ours beside the peer library and beside the floors, on the same random segments, every
// pair timed in the same run, each side writing a fresh file (the old one is removed
// before the timed section, and each timed section opens, writes and closes its file):
//
//   HP-GL/2 to a regular file:
//     ours, the plot path alone: clip, map, the move and stroke through the 128-byte buffer;
//     ours, the program's path: draw_world_line with the plotter on, screen and plotter;
//     the hand-over floor: as many 128-byte writes as our plot file needs, and nothing else;
//     the peer's HP-GL/2 plotter fed our visible segments, with its default pens (each
//       RGB colour matched to the nearest of them), and with one pen per colour
//       (HPGL_PENS), which is what a user who means "pen n" gives it;
//     the peer with one pen per colour that cuts the segments itself (a double-precision
//       region-code cut, timed with the peer: its HP-GL/2 output is not cut to a window).
//   640 x 480 bitmap: our screen path (draw_world_line, plotter off) against the peer's
//     PNM and PNG plotters writing their file.
//   The screen line alone: set colour and line on random on-screen lines, short and long,
//     which gives the fixed cost a segment and the cost a pixel.
//   A character device: the program's path to /dev/null (handed over at every write)
//     against the same to a regular file, per drawn line.
//
// Ratios are taken run by run and their median is printed with each target's verdict.
//
//   peer-bench [--segments N] [--runs R] [--seed S] [--values]
//              [--ours-only | --plot-only | --line-only | --cut-only | --screen-only]
//
// The sections of a run are timed in turn, each run starting from the next one. --values
// prints each run's ratios as "value NAME|UNIT|TARGET|KIND|VALUE" lines, which
// scripts/bench.sh gathers from several processes.
// --ours-only runs our paths alone, --plot-only our plot path alone (for a profiler), with
// no peer and no ratios; --line-only the screen line alone, whose cost differs from process
// to process (scripts/bench.sh runs it in several); --cut-only the cut and the mapping of
// both devices alone, nothing written, on the segments in their random order and again
// grouped by the pair of their ends' region codes; --screen-only our screen path alone
// (draw_world_line with the plotter off) beside its cut and screen mapping alone.
//
// The same segments grouped by region-code pattern (the same file, in another order) are
// timed beside the random order in every run: their ratio is what the branches on the
// codes that random segments cannot predict still cost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <plot.h>

#include "bench/bench_plot.h"
#include "platform/screen/graph.h"
#include "platform/screen/screen.h"
#include "platform/system/fp_traps.h"
#include "plot/channel.h"
#include "plot/clip.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct PeerSegment {
    double x1, y1, x2, y2;
    int color;
};

long file_size(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Ours, HP-GL/2 to a regular file: channel open, prologue, every segment, epilogue, close.
// The plot path alone (plot_segment) or the program's (draw_world_line, screen as well).
// The segments ordered by the pair of their ends' region codes in rect (stably): the same
// segments, whose cuts take the same paths one after another.
std::vector<Segment> grouped_by_codes(const std::vector<Segment>& segs, const WorldRect& rect)
{
    std::vector<std::pair<unsigned, size_t>> keys;
    keys.reserve(segs.size());
    for (size_t i = 0; i < segs.size(); ++i) {
        uint8_t ca, cb;
        clip_outcode(segs[i].a.x, segs[i].a.y, ca, rect);
        clip_outcode(segs[i].b.x, segs[i].b.y, cb, rect);
        keys.push_back({unsigned(ca) << 4 | cb, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Segment> grouped;
    grouped.reserve(segs.size());
    for (const auto& k : keys) grouped.push_back(segs[k.second]);
    return grouped;
}

// Seconds for the cut and the mapping of every segment, nothing written; drawn gathers
// something of the results so that none is left out.
double cut_time(const std::vector<Segment>& segs, long& drawn)
{
    const Clock::time_point t0 = Clock::now();
    for (const Segment& s : segs) {
        CutSegment cut;
        cut_and_map(s.a, s.b, cut);
        drawn += cut.visible ? cut.pa.x + cut.sb.y : 0;
    }
    return seconds_since(t0);
}

double ours_hpgl(const std::vector<Segment>& segs, const std::string& path, bool with_screen)
{
    bench_remove_scratch(path);
    const Clock::time_point t0 = Clock::now();
    bench_open_channel(path.c_str());
    bench_set_up(true);
    if (with_screen) {
        for (const Segment& s : segs) draw_world_line(s.a, s.b, s.color);
    } else {
        for (const Segment& s : segs) plot_segment(s);
    }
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

// The peer's own cut, as its user would write it: region codes in double precision.
int peer_outcode(double x, double y, const double r[4])
{
    int c = y > r[3] ? 8 : y < r[1] ? 4 : 0;
    c |= x > r[2] ? 2 : x < r[0] ? 1 : 0;
    return c;
}

bool peer_cut(double& x1, double& y1, double& x2, double& y2, const double r[4])
{
    int c1 = peer_outcode(x1, y1, r), c2 = peer_outcode(x2, y2, r);
    for (int pass = 0; pass < 8; ++pass) {
        if ((c1 | c2) == 0) return true;
        if (c1 & c2) return false;
        const int k = c1 ? c1 : c2;
        double nx, ny;
        if (k & 8) {
            nx = x1 + (x2 - x1) * (r[3] - y1) / (y2 - y1), ny = r[3];
        } else if (k & 4) {
            nx = x1 + (x2 - x1) * (r[1] - y1) / (y2 - y1), ny = r[1];
        } else if (k & 2) {
            ny = y1 + (y2 - y1) * (r[2] - x1) / (x2 - x1), nx = r[2];
        } else {
            ny = y1 + (y2 - y1) * (r[0] - x1) / (x2 - x1), nx = r[0];
        }
        if (k == c1) {
            x1 = nx, y1 = ny, c1 = peer_outcode(x1, y1, r);
        } else {
            x2 = nx, y2 = ny, c2 = peer_outcode(x2, y2, r);
        }
    }
    return false;
}

// "1=#0000aa:2=#00aa00:...": pen n is screen colour n.
std::string pen_per_colour()
{
    std::string pens;
    for (int c = 1; c < 16; ++c) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%s%d=#%02x%02x%02x", c > 1 ? ":" : "", c, screen_palette[c].r,
                      screen_palette[c].g, screen_palette[c].b);
        pens += entry;
    }
    return pens;
}

struct PeerSetUp {
    const char* type;
    bool own_pens;  // one pen per colour
    bool own_cut;   // the segments given are raw, and the peer's side cuts them
};

// The peer on its segments (clipped ones, or raw ones that it cuts), the pen colour set
// before every stroke, as our stream selects the pen before every stroke.
double peer(PeerSetUp set_up, const std::vector<PeerSegment>& segs, const WorldRect& world, const std::string& path)
{
    FpTrapsMasked masked;
    static const std::string pens = pen_per_colour();
    const double r[4] = {double(world.min.x), double(world.min.y), double(world.max.x), double(world.max.y)};
    bench_remove_scratch(path);
    const Clock::time_point t0 = Clock::now();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    plPlotterParams* params = pl_newplparams();
    pl_setplparam(params, "BITMAPSIZE", const_cast<char*>("640x480"));
    if (set_up.own_pens) pl_setplparam(params, "HPGL_PENS", const_cast<char*>(pens.c_str()));
    plPlotter* pl = pl_newpl_r(set_up.type, nullptr, out, stderr, params);
    if (pl == nullptr || pl_openpl_r(pl) < 0) {
        std::fprintf(stderr, "peer-bench: the %s plotter cannot be opened\n", set_up.type);
        std::exit(1);
    }
    pl_fspace_r(pl, r[0], r[1], r[2], r[3]);
    for (const PeerSegment& s : segs) {
        double x1 = s.x1, y1 = s.y1, x2 = s.x2, y2 = s.y2;
        if (set_up.own_cut && !peer_cut(x1, y1, x2, y2, r)) continue;
        const PaletteEntry& c = screen_palette[s.color];
        pl_pencolor_r(pl, c.r * 257, c.g * 257, c.b * 257);
        pl_fline_r(pl, x1, y1, x2, y2);
    }
    pl_closepl_r(pl);
    pl_deletepl_r(pl);
    pl_deleteplparams(params);
    std::fclose(out);
    return seconds_since(t0);
}

// The screen line alone, as draw_world_line calls it: colour, then the two-point line.
struct ScreenLine {
    int16_t x1, y1, x2, y2, color;
};

// n random lines with both ends on the screen and a major extent of lo to hi pixels.
std::vector<ScreenLine> screen_lines(size_t n, int lo, int hi, uint64_t seed, double& pixels)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> extent(lo, hi), sign(0, 1), colour(1, 15);
    std::vector<ScreenLine> lines(n);
    pixels = 0;
    for (ScreenLine& l : lines) {
        const bool steep = sign(rng) != 0;
        const int w = steep ? screen_height : screen_width;
        const int major = std::min(extent(rng), w - 1);
        const int minor = std::uniform_int_distribution<int>(0, major)(rng);
        const int h = steep ? screen_width : screen_height;
        const int minor_extent = std::min(minor, h - 1);
        const int m0 = std::uniform_int_distribution<int>(0, w - 1 - major)(rng);
        const int n0 = std::uniform_int_distribution<int>(0, h - 1 - minor_extent)(rng);
        int a0 = m0, a1 = m0 + major, b0 = n0, b1 = n0 + minor_extent;
        if (sign(rng)) std::swap(a0, a1);
        if (sign(rng)) std::swap(b0, b1);
        l = steep ? ScreenLine{int16_t(b0), int16_t(a0), int16_t(b1), int16_t(a1), 0}
                  : ScreenLine{int16_t(a0), int16_t(b0), int16_t(a1), int16_t(b1), 0};
        l.color = int16_t(colour(rng));
        pixels += major + 1;
    }
    pixels /= double(n);
    return lines;
}

double screen_line_time(const std::vector<ScreenLine>& lines)
{
    bench_set_up(false);
    const Clock::time_point t0 = Clock::now();
    for (const ScreenLine& l : lines) {
        graph_set_color(l.color);
        graph_line(l.x1, l.y1, l.x2, l.y2);
    }
    return seconds_since(t0) / double(lines.size());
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

// One printed comparison: the median of its per-run values, and the target when it has one.
struct Verdict {
    const char* name;
    std::vector<double> values;
    const char* unit;
    double target;
    enum class Kind { none, at_least, at_most } kind;
};

void print_verdict(const Verdict& v)
{
    const double m = median(v.values);
    const double lo = *std::min_element(v.values.begin(), v.values.end());
    const double hi = *std::max_element(v.values.begin(), v.values.end());
    std::printf("  %-52s %8.2f%-3s (runs %.2f to %.2f)", v.name, m, v.unit, lo, hi);
    if (v.kind == Verdict::Kind::none) {
        std::printf("\n");
        return;
    }
    const bool met = v.kind == Verdict::Kind::at_least ? m >= v.target : m <= v.target;
    std::printf("   target %s %.2f%s: %s\n", v.kind == Verdict::Kind::at_least ? ">=" : "<=", v.target, v.unit,
                met ? "met" : "NOT MET");
}

}  // namespace

int main(int argc, char** argv)
{
    long n = 1000000, runs = 5, seed = 1;
    bool ours_only = false, plot_only = false, values = false, line_only = false, cut_only = false, screen_only = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--ours-only"))
            ours_only = true;
        else if (!std::strcmp(argv[i], "--plot-only"))
            plot_only = true;
        else if (!std::strcmp(argv[i], "--values"))
            values = true;
        else if (!std::strcmp(argv[i], "--line-only"))
            line_only = true;
        else if (!std::strcmp(argv[i], "--cut-only"))
            cut_only = true;
        else if (!std::strcmp(argv[i], "--screen-only"))
            screen_only = true;
        else if (!std::strcmp(argv[i], "--segments"))
            n = number_after(i, argc, argv);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = number_after(i, argc, argv);
        else if (!std::strcmp(argv[i], "--seed"))
            seed = number_after(i, argc, argv);
        else {
            std::fprintf(stderr,
                         "usage: peer-bench [--segments N] [--runs R] [--seed S] [--values] [--ours-only | --plot-only "
                         "| --line-only | --cut-only | --screen-only]\n");
            return 64;
        }
    }
    if (n < 1 || runs < 1) return 64;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each run's line as soon as it is done

    init_plot_state();
    const std::vector<Segment> segs = make_segments(size_t(n), uint64_t(seed));
    bench_set_up(false);
    const WorldRect world = bench_world();
    std::vector<PeerSegment> clipped, raw;
    for (const Segment& s : segs) {
        raw.push_back({double(s.a.x), double(s.a.y), double(s.b.x), double(s.b.y), s.color});
        Vec2 a = s.a, b = s.b;
        bool visible = false;
        clip_segment(a, b, plot_state.clip, visible);
        if (visible) {
            clipped.push_back({double(a.x), double(a.y), double(b.x), double(b.y), s.color});
        }
    }
    std::printf("%ld segments (seed %ld), %zu of them touch the window; %ld runs\n", n, seed, clipped.size(), runs);
    const std::vector<Segment> grouped = grouped_by_codes(segs, plot_state.clip);

    const std::string ours_file = bench_scratch_path("ours.plt");
    const std::string peer_file = bench_scratch_path("peer.out");
    const std::string floor_file = bench_scratch_path("floor.out");
    if (cut_only) {
        bench_open_channel("/dev/null");  // the prologue's only
        bench_set_up(true);
        for (long run = 1; run <= runs; ++run) {
            long drawn = 0;
            const double t_random = cut_time(segs, drawn);
            const double t_grouped = cut_time(grouped, drawn);
            std::printf("run %ld: cut and mapping %.1f ns a segment, grouped by region codes %.1f ns (%.2fx) (%ld)\n",
                        run, 1e9 * t_random / double(n), 1e9 * t_grouped / double(n), t_random / t_grouped, drawn % 7);
        }
        return 0;
    }
    if (screen_only) {
        for (long run = 1; run <= runs; ++run) {
            const double t_screen = ours_screen(segs);
            long drawn = 0;
            const double t_cut = cut_time(segs, drawn);
            std::printf("run %ld: screen path %.1f ns a segment, its cut and mapping %.1f ns (%ld)\n", run,
                        1e9 * t_screen / double(n), 1e9 * t_cut / double(n), drawn % 7);
        }
        return 0;
    }
    if (plot_only) {
        for (long run = 1; run <= runs; ++run) {
            const double t_plot = ours_hpgl(segs, ours_file, false);
            const double t_floor = bench_hand_over_floor(file_size(ours_file), floor_file);
            std::printf("run %ld: plot path %.0f ns a segment, floor %.0f ns\n", run, 1e9 * t_plot / double(n),
                        1e9 * t_floor / double(n));
        }
        bench_remove_scratch(ours_file);
        bench_remove_scratch(floor_file);
        return 0;
    }
    if (ours_only) {
        for (long run = 1; run <= runs; ++run) {
            const double t_plot = ours_hpgl(segs, ours_file, false);
            const double t_program = ours_hpgl(segs, ours_file, true);
            const double t_screen = ours_screen(segs);
            std::printf(
                "run %ld: plot path %.0f ns, program's path %.0f ns, screen path %.0f ns "
                "a segment\n",
                run, 1e9 * t_plot / double(n), 1e9 * t_program / double(n), 1e9 * t_screen / double(n));
        }
        bench_remove_scratch(ours_file);
        return 0;
    }

    // The screen line's two sets: short lines give the fixed cost, long ones the pixels.
    double short_pixels = 0, long_pixels = 0;
    const std::vector<ScreenLine> short_lines = screen_lines(200000, 1, 16, uint64_t(seed), short_pixels);
    const std::vector<ScreenLine> long_lines = screen_lines(20000, 400, 639, uint64_t(seed), long_pixels);

    if (line_only) {
        for (long run = 1; run <= runs; ++run) {
            const double short_t = screen_line_time(short_lines);
            const double long_t = screen_line_time(long_lines);
            const double per_pixel = (long_t - short_t) / (long_pixels - short_pixels);
            std::printf("value screen line, cost a pixel (long lines)|ns|0.5|2|%g\n", 1e9 * per_pixel);
            std::printf("value screen line, fixed cost a segment (colour + line)|ns|40|2|%g\n",
                        1e9 * (short_t - short_pixels * per_pixel));
        }
        return 0;
    }

    const double ns_a_segment = 1e9 / double(n);
    std::vector<double> plot_ns, program_ns, floor_ns, screen_ns, peer_default_ns, peer_pens_ns, peer_cut_ns, pnm_ns,
        png_ns, pixel_ns, line_fixed_ns, char_us, file_us;
    Verdict plot_floor{"plot path / hand-over floor (time)", {}, "x", 1.6, Verdict::Kind::at_most};
    Verdict program_floor{"program's path / hand-over floor (time)", {}, "x", 0, Verdict::Kind::none};
    Verdict peer_pens{"peer, one pen per colour / ours plot path (speed)", {}, "x", 1.25, Verdict::Kind::at_least};
    Verdict peer_default{"peer, default pens / ours plot path (speed)", {}, "x", 0, Verdict::Kind::none};
    Verdict peer_cut{"peer, one pen per colour, own cut / ours plot path", {}, "x", 0, Verdict::Kind::none};
    Verdict peer_program{"peer, one pen per colour, own cut / ours program", {}, "x", 0, Verdict::Kind::none};
    Verdict pnm{"640x480: peer PNM / ours screen path (speed)", {}, "x", 50, Verdict::Kind::at_least};
    Verdict png{"640x480: peer PNG / ours screen path (speed)", {}, "x", 0, Verdict::Kind::none};
    Verdict pixel{"screen line, cost a pixel (long lines)", {}, "ns", 0.5, Verdict::Kind::at_most};
    Verdict fixed{"screen line, fixed cost a segment (colour + line)", {}, "ns", 40, Verdict::Kind::at_most};
    Verdict pattern{"plot path: random / grouped by region codes (time)", {}, "x", 0, Verdict::Kind::none};
    Verdict character{"program's path: /dev/null (character) / file, a line", {}, "x", 0, Verdict::Kind::none};
    long ours_bytes = 0, peer_bytes = 0, peer_pens_bytes = 0;
    const PeerSetUp default_pens{"hpgl", false, false}, own_pens{"hpgl", true, false}, own_cut{"hpgl", true, true};
    for (long run = 1; run <= runs; ++run) {
        // Every section of a run, started in turn from a different one in each run, so that
        // no side always comes first, or always after the same other side.
        double t_plot = 0, t_floor = 0, t_default = 0, t_pens = 0, t_cut = 0, t_program = 0, t_screen = 0, t_pnm = 0,
               t_png = 0, t_file = 0, t_char = 0, short_t = 0, long_t = 0, t_grouped = 0;
        const std::function<void()> sections[] = {
            [&] {  // the floor is as long as our file of this run
                t_plot = ours_hpgl(segs, ours_file, false);
                ours_bytes = file_size(ours_file);
                t_floor = bench_hand_over_floor(ours_bytes, floor_file);
            },
            [&] {
                t_default = peer(default_pens, clipped, world, peer_file);
                peer_bytes = file_size(peer_file);
            },
            [&] {
                t_pens = peer(own_pens, clipped, world, peer_file);
                peer_pens_bytes = file_size(peer_file);
            },
            [&] { t_cut = peer(own_cut, raw, world, peer_file); },
            [&] { t_program = ours_hpgl(segs, ours_file, true); },
            [&] { t_grouped = ours_hpgl(grouped, ours_file, false); },
            [&] { t_screen = ours_screen(segs); },
            [&] {
                t_pnm = peer({"pnm", false, false}, clipped, world, peer_file);
            },
            [&] {
                t_png = peer({"png", false, false}, clipped, world, peer_file);
            },
            // The character device against a file, on the visible segments' strokes.
            [&] {
                t_file = ours_hpgl(segs, ours_file, true);
                t_char = ours_hpgl(segs, "/dev/null", true);
            },
            [&] {
                short_t = screen_line_time(short_lines);
                long_t = screen_line_time(long_lines);
            },
        };
        const size_t count = sizeof sections / sizeof sections[0];
        for (size_t i = 0; i < count; ++i) sections[(size_t(run - 1) + i) % count]();
        const double per_pixel = (long_t - short_t) / (long_pixels - short_pixels);

        plot_ns.push_back(t_plot * ns_a_segment);
        program_ns.push_back(t_program * ns_a_segment);
        floor_ns.push_back(t_floor * ns_a_segment);
        screen_ns.push_back(t_screen * ns_a_segment);
        peer_default_ns.push_back(t_default * ns_a_segment);
        peer_pens_ns.push_back(t_pens * ns_a_segment);
        peer_cut_ns.push_back(t_cut * ns_a_segment);
        pnm_ns.push_back(t_pnm * ns_a_segment);
        png_ns.push_back(t_png * ns_a_segment);
        file_us.push_back(1e6 * t_file / double(clipped.size()));
        char_us.push_back(1e6 * t_char / double(clipped.size()));
        plot_floor.values.push_back(t_plot / t_floor);
        program_floor.values.push_back(t_program / t_floor);
        peer_pens.values.push_back(t_pens / t_plot);
        peer_default.values.push_back(t_default / t_plot);
        peer_cut.values.push_back(t_cut / t_plot);
        peer_program.values.push_back(t_cut / t_program);
        pnm.values.push_back(t_pnm / t_screen);
        png.values.push_back(t_png / t_screen);
        pixel.values.push_back(1e9 * per_pixel);
        fixed.values.push_back(1e9 * (short_t - short_pixels * per_pixel));
        character.values.push_back(t_char / t_file);
        pattern.values.push_back(t_plot / t_grouped);
        if (values) {
            for (const Verdict* v : {&plot_floor, &peer_pens, &peer_default, &peer_cut, &program_floor, &peer_program,
                                     &pnm, &png, &character, &pattern, &pixel, &fixed}) {
                std::printf("value %s|%s|%g|%d|%g\n", v->name, v->unit, v->target, int(v->kind), v->values.back());
            }
            std::printf("value ours plot path, ns a segment|ns|0|0|%g\n", plot_ns.back());
            std::printf("value hand-over floor, ns a segment|ns|0|0|%g\n", floor_ns.back());
            std::printf("value ours screen path, ns a segment|ns|0|0|%g\n", screen_ns.back());
            std::printf("value peer one pen per colour, ns a segment|ns|0|0|%g\n", peer_pens_ns.back());
            std::printf("value peer own cut, ns a segment|ns|0|0|%g\n", peer_cut_ns.back());
            std::printf("value peer PNM, ns a segment|ns|0|0|%g\n", pnm_ns.back());
        }
        std::printf(
            "run %ld: plot/floor %.2f, peer pens/ours %.2f, default pens/ours %.2f, "
            "own cut/ours %.2f | PNM/screen %.1f | %.2f ns a pixel, %.0f ns a line\n",
            run, t_plot / t_floor, t_pens / t_plot, t_default / t_plot, t_cut / t_plot, t_pnm / t_screen,
            pixel.values.back(), fixed.values.back());
    }
    bench_remove_scratch(ours_file);
    bench_remove_scratch(peer_file);
    bench_remove_scratch(floor_file);

    std::printf("\nratios, median of %ld runs (each ratio taken within one run):\n", runs);
    for (const Verdict* v : {&plot_floor, &peer_pens, &peer_default, &peer_cut, &program_floor, &peer_program, &pnm,
                             &png, &character, &pattern}) {
        print_verdict(*v);
    }
    std::printf("screen line (%.1f and %.1f pixels a line on average):\n", short_pixels, long_pixels);
    print_verdict(pixel);
    print_verdict(fixed);

    std::printf("\ncontext, this machine, median ns a segment (all %ld segments):\n", n);
    const struct {
        const char* name;
        const std::vector<double>& ns;
    } context[] = {
        {"ours, plot path (HP-GL/2 file)", plot_ns},
        {"ours, program's path (screen + HP-GL/2 file)", program_ns},
        {"hand-over floor (128-byte writes alone)", floor_ns},
        {"ours, screen path", screen_ns},
        {"peer HP-GL/2, default pens", peer_default_ns},
        {"peer HP-GL/2, one pen per colour", peer_pens_ns},
        {"peer HP-GL/2, one pen per colour, own cut", peer_cut_ns},
        {"peer PNM 640x480", pnm_ns},
        {"peer PNG 640x480", png_ns},
    };
    for (const auto& c : context) std::printf("  %-46s %9.1f\n", c.name, median(c.ns));
    std::printf("  program's path a drawn line: %.2f us to a file, %.2f us to /dev/null\n", median(file_us),
                median(char_us));
    std::printf(
        "plot files: ours %ld bytes (%ld hand-overs), peer %ld bytes (default pens), "
        "%ld bytes (one pen per colour)\n",
        ours_bytes, (ours_bytes + plot_buffer_size - 1) / plot_buffer_size, peer_bytes, peer_pens_bytes);
    return 0;
}
