// Shared set-up of the benchmarks: the plot state as the driver builds it, on the
// in-memory screen, and the random segments that ours and the peer draw alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/types.h"

// Names the plot channel after path and opens it (a regular file is emptied).
void bench_open_channel(const char* path);
// Plotter switch, scale 0.5 and window corner (-20, -20) as the driver sets them; then
// the prologue, graphics start, world window, device areas and the fit.
void bench_set_up(bool plotter_on);

struct Segment {
    Vec2 a, b;
    int16_t color;  // 1 to 15: the screen colour and the plotter pen
};

// n segments with end points uniform in the box three times the world window (same
// centre), colours uniform in 1..15; the same seed gives the same segments.
std::vector<Segment> make_segments(size_t n, uint64_t seed);
// The world window of the driver's set-up (valid after bench_set_up).
WorldRect bench_world();

// Clip, map and the HP-GL/2 move and stroke of one segment: the plotter half of
// draw_world_line, without the screen line.
void plot_segment(Segment s);

// Seconds for count bytes written to a fresh regular file at path 128 at a time (the old
// file is removed before the clock starts): the floor that
// the plot channel's hand-overs set.
double bench_hand_over_floor(long count, const std::string& path);

// A path for a scratch file of the benchmarks.
std::string bench_scratch_path(const char* stem);
// Removes a scratch file before a timed section, so that no side pays for emptying the
// last run's; only a regular file, never a device such as /dev/null.
void bench_remove_scratch(const std::string& path);
