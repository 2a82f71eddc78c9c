// The screen program `intersect`: the plot channel on the parallel port, plotter output off.
#include "app/driver.h"
#include "plot/channel.h"

const int16_t builtin_channel_kind = plot_channel_parallel;
const bool builtin_plotter_on = false;
