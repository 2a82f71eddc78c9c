/*
 * Writes each line of a text block as screen text and as a plotter label, moving two separate
 * positions down the picture in one loop.
 */
#include "plot/text_block.h"

#include "platform/screen/graph.h"
#include "plot/hpgl.h"
#include "plot/plot_state.h"

void show_text_block(TextBlock block, int16_t count)
{
    const PlotState& st = plot_state;
    const int16_t screen_x = 1;
    int16_t screen_y = 0;
    const int16_t screen_step = 10;
    const int16_t plot_x = 20;
    const int16_t plot_step = 140;
    // Plotter y grows upward, so labels start one step below the top and descend: height 7910
    // gives 7770, then 7630.
    int16_t plot_y = int16_t(st.plot_height - plot_step);
    plotter_label_size();
    graph_set_color(15);
    // The block holds ten lines: a larger count shows those ten and reads nothing beyond.
    const int16_t shown = count < text_block_lines ? count : int16_t(text_block_lines);
    // A count below 1 draws no text, but the label size and colour are already set.
    for (int16_t i = 0; i < shown; ++i) {
        const Text80& line = block.lines[i];
        graph_text_at(screen_x, screen_y, line.view());
        screen_y = int16_t(screen_y + screen_step);
        plotter_label({plot_x, plot_y}, line.view());
        plot_y = int16_t(plot_y - plot_step);
    }
}
