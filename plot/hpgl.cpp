/*
 * Turns drawing operations into plotter commands and sends them to the plot channel. A drawing
 * starts with plotter_begin, since the printer has to be in HP-GL/2 mode before it can read the
 * other commands, and ends with plotter_finish. plotter_setup also fixes the plot size that
 * set_default_plot_area reads, so it has to run before that. The pen position lives in the
 * plotter: a draw starts wherever the last command left the pen.
 */
#include "plot/hpgl.h"

#include <cstring>

#include "plot/channel.h"
#include "plot/plot_state.h"

namespace {

bool plotter_off() { return !plot_state.plotter_on; }

}  // namespace

void plotter_reset()
{
    if (plotter_off()) {
        return;
    }
    plotter_write({PlotByte{plot_esc}, "E"});
    // Enters HP-GL/2 mode; without it the printer would take what follows as PCL or plain text.
    plotter_write({PlotByte{plot_esc}, "%0B"});
}

void plotter_setup()
{
    PlotState& st = plot_state;
    if (plotter_off()) {
        return;
    }
    st.paper_size = 4;
    plotter_write({"IN;IP;IW;VS20;SP1"});
    // The rotation has to follow IN, which sets it back to the default.
    if (st.orientation == 0) {
        plotter_write({"RO90"});
        st.plot_width = plot_area_long;
        st.plot_height = plot_area_short;
    } else if (st.orientation == 1) {
        st.plot_width = plot_area_short;
        st.plot_height = plot_area_long;
    }
}

void plotter_begin()
{
    plotter_reset();
    plotter_setup();
}

void plotter_finish()
{
    if (plotter_off()) {
        return;
    }
    plotter_write({"SP0;"});
    plotter_write({PlotByte{plot_esc}, "E"});
}

void plotter_move_to(DevPoint pt)
{
    if (plotter_off()) {
        return;
    }
    plotter_write({"PU;PA", pt.x, ",", pt.y, ";"});
}

void plotter_draw_to(DevPoint pt, int16_t pen)
{
    if (plotter_off()) {
        return;
    }
    plotter_write({"SP", pen, ";"});
    plotter_write({"PD;PA", pt.x, ",", pt.y, ";"});
}

namespace {

template <size_t N>
[[gnu::always_inline]] inline uint8_t* put_text(uint8_t* out, const char (&text)[N])
{
    // N counts the literal's closing zero byte, which must not reach the plotter.
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

// "PU;PA" x "," y ";" or "PD;PA" x "," y ";".
template <size_t N>
[[gnu::always_inline]] inline uint8_t* put_point(uint8_t* out, const char (&head)[N], DevPoint pt)
{
    out = put_text(out, head);
    out = plot_put_integer(out, pt.x);
    *out++ = ',';
    out = plot_put_integer(out, pt.y);
    *out++ = ';';
    return out;
}

// "PU;PA" x "," y ";" "SP" pen ";" "PD;PA" x "," y ";"
constexpr size_t stroke_max_bytes = 2 * (5 + 2 * plot_integer_max_bytes + 2) + 3 + plot_integer_max_bytes;

// Checks no bounds: out needs room for stroke_max_bytes, which is 17 fixed characters plus five
// integers at their longest.
inline uint8_t* put_stroke(uint8_t* out, DevPoint from, DevPoint to, int16_t pen)
{
    out = put_point(out, "PU;PA", from);
    out = put_text(out, "SP");
    out = plot_put_integer(out, pen);
    *out++ = ';';
    return put_point(out, "PD;PA", to);
}

}  // namespace

void plotter_stroke(DevPoint from, DevPoint to, int16_t pen)
{
    if (plotter_off()) {
        return;
    }
    // The three writes of plotter_move_to and plotter_draw_to, formatted straight into the
    // channel's buffer where it has room for them, otherwise into an array first.
    PlotChannel& ch = plot_state.plot_channel;
    if (uint8_t* at = plot_channel_room(ch, stroke_max_bytes)) {
        plot_channel_take(ch, put_stroke(at, from, to, pen));
        return;
    }
    uint8_t bytes[stroke_max_bytes];
    const uint8_t* end = put_stroke(bytes, from, to, pen);
    // On false the whole stroke is sent from its start, so this relies on a refusal having written
    // nothing.
    if (!plotter_write_formatted(bytes, size_t(end - bytes))) {
        plotter_move_to(from);
        plotter_draw_to(to, pen);
    }
}

void plotter_rect(DevRect rect, int16_t pen)
{
    if (plotter_off()) {
        return;
    }
    const RectPath path = rect_path(rect);
    plotter_move_to(path.corners[0]);
    // Four strokes, the last one back to the first corner.
    for (int i = 1; i < 5; ++i) plotter_draw_to(path.corners[i], pen);
    // Lifts the pen, which the last PD left down.
    plotter_write({"PU"});
}

void plotter_thin_lines()
{
    if (plotter_off()) {
        return;
    }
    plotter_write({"PW0.1"});
}

void plotter_default_lines()
{
    if (plotter_off()) {
        return;
    }
    // PW without a number restores the default width.
    plotter_write({"PW"});
}

void plotter_label_size()
{
    if (plotter_off()) {
        return;
    }
    plotter_write({"SI,0.09,0.2"});
}

void plotter_label(DevPoint pt, std::string_view text)
{
    if (plotter_off()) {
        return;
    }
    plotter_move_to(pt);
    // ETX ends the label; without it the plotter would draw the following commands as text.
    plotter_write({"LB", text, PlotByte{plot_etx}, ";"});
}
