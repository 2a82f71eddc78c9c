// The plot program: the plot file's name is asked at the console, plotter output on.
#include "app/driver.h"
#include "plot/channel.h"

const int16_t builtin_channel_kind = plot_channel_file;
const bool builtin_plotter_on = true;
