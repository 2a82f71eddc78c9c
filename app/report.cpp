/*
 * Puts six lines of text together in a local block and hands it to show_text_block. Each number
 * passes through report_number, is chained with the fixed words into a LineBuilder, and store then
 * cuts the result into its line. The world bounds and the scale come from plot_state and the
 * choice of the last line from crossing_found, so these must be set before the report is composed.
 */
#include "app/report.h"

#include "app/driver.h"
#include "app/real_to_text.h"
#include "plot/plot_state.h"
#include "plot/text_block.h"

namespace {

// A minimum, not a limit: 0.5 with one decimal becomes "  0.5", while -5 with two decimals fills
// the five characters exactly.
constexpr int16_t number_width = 5;
constexpr int16_t number_max_len = 10;

// A number of the report: its own string of at most 10 characters.
Text10 report_number(Extended value, int16_t decimals)
{
    Text255 text;
    real_to_text(value, number_width, decimals, number_max_len, text);
    Text10 n;
    text_assign(text.view(), n);
    return n;
}

// Lines are put together in a working string of 255 characters, then stored with at most 80.
struct LineBuilder {
    Text255 work{};

    // Returning the builder itself allows a chain on a temporary, which lives until the end of the
    // full expression, so store still reads valid text.
    LineBuilder& operator<<(std::string_view s)
    {
        text_append(s, work);
        return *this;
    }
    LineBuilder& operator<<(const Text10& n) { return *this << n.view(); }
};

void store(const LineBuilder& b, Text80& line) { text_assign(b.work.view(), line); }

void describe_line(std::string_view head, LineDef l, Text80& line)
{
    store(LineBuilder{} << head << report_number(l.point.x, 2) << "/" << report_number(l.point.y, 2) << ")"
                        << " Richtungsvektor(" << report_number(l.direction.x, 2) << "/"
                        << report_number(l.direction.y, 2) << ")",
          line);
}

}  // namespace

void compose_report(Vec2 crossing, LineDef l1, LineDef l2)
{
    const PlotState& st = plot_state;
    TextBlock block{};
    store(LineBuilder{} << "Schnitt zweier Geraden:", block.lines[0]);
    describe_line("Gerade1; Punkt(", l1, block.lines[1]);
    describe_line("Gerade2: Punkt(", l2, block.lines[2]);
    // At most 38 fixed characters and four numbers of 10 make 78, so this line fits in 80.
    store(LineBuilder{} << "Weltgrenzen: X von " << report_number(st.world.min.x, 1) << " bis "
                        << report_number(st.world.max.x, 1) << "   Y von " << report_number(st.world.min.y, 1)
                        << " bis " << report_number(st.world.max.y, 1),
          block.lines[3]);
    store(LineBuilder{} << "1 Einheit entspricht " << report_number(st.scale_cm, 3) << "  cm", block.lines[4]);
    if (crossing_found) {
        store(LineBuilder{} << "Schnittpunkt: (" << report_number(crossing.x, 2) << "/" << report_number(crossing.y, 2)
                            << ")",
              block.lines[5]);
    } else {
        store(LineBuilder{} << "kein Schnittpunkt: Richtungsvektor kollinear", block.lines[5]);
    }
    show_text_block(block, 6);
}
