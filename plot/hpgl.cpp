#include "plot/hpgl.h"

#include "plot/channel.h"
#include "plot/plot_state.h"

void plotter_reset()
{
    plotter_write({PlotByte{plot_esc}, "E"});
    plotter_write({PlotByte{plot_esc}, "%0B"});
}

void plotter_setup()
{
    PlotState& st = plot_state;
    if (!st.plotter_on) {
        return;
    }
    st.paper_size = 4;
    plotter_write({"IN;IP;IW;VS20;SP1"});
    if (st.orientation == 0) {
        plotter_write({"RO90"});
        st.plot_width = 10860;
        st.plot_height = 7910;
    } else if (st.orientation == 1) {
        st.plot_width = 7910;
        st.plot_height = 10860;
    }
}

void plotter_begin()
{
    if (plot_state.plotter_on) {
        plotter_reset();
        plotter_setup();
    }
}

void plotter_finish()
{
    if (plot_state.plotter_on) {
        plotter_write({"SP0;"});
        plotter_write({PlotByte{plot_esc}, "E"});
    }
}

void plotter_move_to(DevPoint pt)
{
    plotter_write({"PU;PA", pt.x, ",", pt.y, ";"});
}

void plotter_draw_to(DevPoint pt, int16_t pen)
{
    plotter_write({"SP", pen, ";"});
    plotter_write({"PD;PA", pt.x, ",", pt.y, ";"});
}

void plotter_rect(DevRect rect, int16_t pen)
{
    const DevRect r = rect;
    plotter_move_to(r.a);
    plotter_draw_to({r.b.x, r.a.y}, pen);
    plotter_draw_to(r.b, pen);
    plotter_draw_to({r.a.x, r.b.y}, pen);
    plotter_draw_to(r.a, pen);
    plotter_write({"PU"});
}
