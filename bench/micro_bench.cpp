// The library's operations one by one, and the whole drawing, on the in-memory screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/real_to_text.h"
#include "bench/bench_plot.h"
#include "platform/screen/graph.h"
#include "plot/channel.h"
#include "plot/clip.h"
#include "plot/fit.h"
#include "plot/plot_state.h"
#include "tests/support/drawing.h"

namespace {

// Channel targets: a regular file (the buffer handed over when full) and /dev/null, a
// character device (handed over at every write).
std::string plot_file() { return bench_scratch_path("micro.plt"); }

// A file that grows without end is no measure of one stroke: it is emptied (reopened)
// every so many iterations, which costs an open and a close per 65,536 strokes.
constexpr int64_t reopen_every = 65536;

void BM_world_to_devices(benchmark::State& state)
{
    const bool plotter = state.range(0) != 0;
    bench_open_channel("/dev/null");
    bench_set_up(plotter);
    const Vec2 points[4] = {{0, 0}, {-19.5L, 18.25L}, {33.1L, -7.7L}, {1000, -1000}};
    DevPoint scr{}, plt{};
    int i = 0;
    for (auto _ : state) {
        world_to_devices(points[i++ & 3], scr, plt);
        benchmark::DoNotOptimize(scr);
        benchmark::DoNotOptimize(plt);
    }
    state.SetLabel(plotter ? "screen and plotter" : "screen only");
}
BENCHMARK(BM_world_to_devices)->Arg(0)->Arg(1);

// The window (0,0)-(10,10) and a segment of each kind.
void BM_clip_segment(benchmark::State& state)
{
    const WorldRect rect = {{0, 0}, {10, 10}};
    const struct {
        const char* name;
        Vec2 p1, p2;
    } cases[] = {
        {"inside", {1, 1}, {9, 5}},
        {"one edge", {5, 5}, {15, 7}},
        {"two edges", {-5, 3}, {15, 7}},
        {"rejected", {-5, 20}, {15, 20}},
        {"corner pass, rejected late", {-5, 8}, {3, 20}},
    };
    const auto& c = cases[state.range(0)];
    bool visible = false;
    for (auto _ : state) {
        Vec2 p1 = c.p1, p2 = c.p2;
        clip_segment(p1, p2, rect, visible);
        benchmark::DoNotOptimize(p1);
        benchmark::DoNotOptimize(p2);
        benchmark::DoNotOptimize(visible);
    }
    state.SetLabel(c.name);
}
BENCHMARK(BM_clip_segment)->DenseRange(0, 4);

// One line across the window, cut at both ends: screen only, then with the plotter to a
// regular file, to /dev/null and to the NUL device (both handed over at every write).
void BM_draw_world_line(benchmark::State& state)
{
    const int target = int(state.range(0));
    const std::string path = target == 1 ? plot_file() : target == 2 ? "/dev/null" : "NUL";
    const char* labels[] = {"screen only", "screen + plot file", "screen + /dev/null device", "screen + NUL device"};
    bench_open_channel(path.c_str());
    bench_set_up(target != 0);
    const Vec2 a = {-100, -30}, b = {100, 25};
    int64_t n = 0;
    for (auto _ : state) {
        draw_world_line(a, b, 2);
        if (target == 1 && ++n % reopen_every == 0) bench_open_channel(path.c_str());
    }
    state.SetLabel(labels[target]);
    state.SetItemsProcessed(state.iterations());
    if (target == 1) bench_remove_scratch(path);
}
BENCHMARK(BM_draw_world_line)->DenseRange(0, 3);

void BM_real_to_text(benchmark::State& state)
{
    const struct {
        Extended value;
        int16_t width, decimals;
    } cases[] = {{-5.0L, 8, 2}, {34.0940581542351454L, 10, 4}, {10.0606435L, 12, 6}, {1.0e30L, 0, 18}};
    const auto& c = cases[state.range(0)];
    Text255 out{};
    for (auto _ : state) {
        real_to_text(c.value, c.width, c.decimals, 80, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_real_to_text)->DenseRange(0, 3);

// The framebuffer's operations: a long diagonal, a long horizontal, a short line and one
// report line of text.
void BM_graph_line(benchmark::State& state)
{
    bench_set_up(false);
    const int16_t lines[][4] = {{0, 479, 639, 0}, {0, 240, 639, 240}, {300, 200, 310, 207}};
    const auto* l = lines[state.range(0)];
    for (auto _ : state) {
        graph_line(l[0], l[1], l[2], l[3]);
    }
    benchmark::ClobberMemory();
    state.SetLabel(state.range(0) == 0 ? "diagonal 640" : state.range(0) == 1 ? "horizontal 640" : "short 11");
}
BENCHMARK(BM_graph_line)->DenseRange(0, 2);

void BM_graph_text_at(benchmark::State& state)
{
    bench_set_up(false);
    for (auto _ : state) {
        graph_text_at(8, 8, "Gerade 1: P = (  -5.0000,  -2.8000)  r = ( 0.0000");
    }
    benchmark::ClobberMemory();
    state.SetLabel("50 characters");
}
BENCHMARK(BM_graph_text_at);

// The whole picture: set_up_plot to end_drawing with a scripted key; with the plotter
// on, each picture goes to a freshly emptied file.
void BM_whole_drawing(benchmark::State& state)
{
    const bool plotter = state.range(0) != 0;
    const std::string path = plotter ? plot_file() : std::string();
    if (!plotter) select_plot_channel(plot_channel_parallel);
    for (auto _ : state) {
        if (plotter) bench_open_channel(path.c_str());
        prepare_drawing(plotter);
        draw_picture();
    }
    if (plotter) {
        close_plot_channel();
        bench_remove_scratch(path);
    }
    state.SetLabel(plotter ? "plotter on, to a file" : "plotter off");
}
BENCHMARK(BM_whole_drawing)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv)
{
    init_plot_state();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
