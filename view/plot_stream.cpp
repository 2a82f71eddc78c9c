// The reader of the HP-GL/2 stream: a table of the commands it knows, each one small
// function over the plotter's state; what it does not know is skipped with its parameters
// and counted for one warning line per command. Arcs, circles and curves become polylines
// of a bounded number of chords a command; line types and fills stay attributes for the
// writers, so that the drawing grows with the stream, never with what a parameter asks.
#include "view/plot_stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

constexpr char esc = char(plot_esc);
constexpr char etx = char(plot_etx);
constexpr double largest_number = 1073741823.0;  // HP-GL/2's coordinate range, ±2^30
constexpr double pi = 3.14159265358979323846;

// The A4 plot area in plotter units, short and long side: the default P1 and P2 span it.
constexpr double area_short = plot_area_short;
constexpr double area_long = plot_area_long;
// A pen twice as wide as the plot area is long and high covers all of it from any point on
// it: wider ones draw that wide. Characters beyond the plot area's long side cannot stand
// on the sheet.
constexpr double largest_width_mm = 2 * (area_long + area_short) / plotter_units_per_mm;
constexpr double largest_char_size_cm = area_long / plotter_units_per_mm / 10;
// Chords: HP-GL/2 takes chord angles from 0.5 to 180 degrees and sweeps up to a full turn,
// so an arc has at most 720 chords; a Bézier curve is drawn with a fixed number.
constexpr double smallest_chord_degrees = 0.5;
constexpr double default_chord_degrees = 5;
constexpr int bezier_chords = 32;
// An arc or a curve keeps this many chords (or as many as it asks, if fewer) when the
// stream has spent its chords (two a byte).
constexpr size_t fewest_chords = 8;
constexpr size_t chords_per_byte = 2;
// HP-GL/2's fixed line types 1 to 8: dash, gap, ... in percent of the pattern length.
const std::vector<double> fixed_line_types[8] = {{0, 100},
                                                 {50, 50},
                                                 {70, 30},
                                                 {80, 10, 0, 10},
                                                 {70, 10, 10, 10},
                                                 {50, 10, 10, 10, 10, 10},
                                                 {70, 10, 0, 10, 0, 10},
                                                 {50, 10, 0, 10, 10, 10, 0, 10}};
// The colours of HP-GL/2's default palette: white, black, red, green, yellow, blue, magenta, cyan.
constexpr int32_t default_palette[8] = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF};

// A double's bits, for telling styles apart exactly (0 from -0 too); memcpy rather than
// std::bit_cast, which not every standard library of the builds has.
uint64_t bits_of(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The cast through uint8_t keeps a byte above 0x7F at two hex digits where char is signed. The
// offset must lie inside bytes.
std::string byte_at(std::string_view bytes, size_t at)
{
    char text[64];
    std::snprintf(text, sizeof text, "byte 0x%02X at offset %zu", unsigned(uint8_t(bytes[at])), at);
    return text;
}

// The commands a plain HP-GL stream (one without PCL around it) may begin with.
bool opens_a_plot(std::string_view mnemonic)
{
    static const char* const openers[] = {"IN", "DF", "BP", "PS", "RO", "IP", "IW", "SP", "PU",
                                          "PD", "PA", "SC", "VS", "PW", "SI", "LB", "CO"};
    for (const char* opener : openers)
        if (mnemonic == opener) return true;
    return false;
}

struct Ring {
    std::vector<PlotterPoint> points;
    std::vector<bool> drawn;  // whether the edge into each point is drawn (pen down)
    bool closure_drawn = false;
};

struct Reader {
    std::string_view bytes;
    size_t at = 0;
    PlotDrawing& drawing;
    std::string& error;
    std::vector<double> values;  // the current command's numbers

    // The plotter's state; positions in plotter units.
    int pen = 1;
    int holder = 0;  // the pen the plotter holds: none before the first SP
    bool pen_down = false;
    bool absolute = true;
    PlotterPoint position{0, 0};
    bool relative_widths = false;  // WU1: widths in percent of the P1-P2 diagonal
    double all_widths = default_pen_width_mm;
    std::map<int, double> pen_widths;  // PW with a pen number
    std::map<int, int32_t> pen_rgb;    // PC and NP
    double char_width = default_char_width_cm * plotter_units_per_mm * 10;
    double char_height = default_char_height_cm * plotter_units_per_mm * 10;
    double run = 1, rise = 0, slant = 0, extra_spacing = 0, extra_lines = 0;
    bool vertical = false;
    int label_origin = 1;
    char terminator = etx;
    bool terminator_printed = false;
    bool in_stroke = false;  // the last stroke goes on with the next pen-down move
    // The carriage return point: the start of the last label's line, for CP alone; it holds
    // while the pen stays where that label or CP left it, and is the pen position otherwise.
    PlotterPoint line_start{0, 0}, line_left{0, 0};
    bool line_held = false;

    // Line type and attributes.
    int line_type = 0;  // 0: solid here (LT alone); dots: LT0
    bool dots = false;
    double pattern_percent = 4;
    bool pattern_absolute = false;  // LT's mode 1: the length in mm
    std::array<std::vector<double>, 8> user_line_types;
    LineEnd line_end = LineEnd::round;
    LineJoin line_join = LineJoin::round;
    FillKind fill_kind = FillKind::solid;
    double fill_spacing = 0;  // 0: 1 % of the P1-P2 diagonal
    double fill_angle = 0;
    double fill_shading = 1;

    // Scaling: P1 and P2 in plotter units, SC's user units onto them.
    PlotterPoint p1{0, 0}, p2{0, 0};
    bool scaled = false;
    double scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
    std::vector<double> scale_parameters;
    bool windowed = false;  // IW: the soft clip window
    PlotterPoint window_low{0, 0}, window_high{0, 0};
    double tick_plus = 0.5, tick_minus = 0.5;  // TL, in percent of P1-P2

    // Polygon mode: PM0 collects the moves into the polygon buffer.
    bool polygon_mode = false;
    std::vector<Ring> polygon;

    // Keyed by the text of the warning and sorted by it, so warnings come out in that order rather
    // than in the stream's.
    std::map<std::string, int> skipped;
    bool began_with_pcl = false;
    bool entered_hpgl = false;
    bool reset_last = false;  // the last thing read was the PCL reset

    Reader(std::string_view b, PlotDrawing& d, std::string& e) : bytes(b), drawing(d), error(e) {}

    bool fail(std::string reason)
    {
        error = std::move(reason);
        return false;
    }
    bool at_end() const { return at >= bytes.size(); }
    void skip(std::string what) { ++skipped[std::move(what)]; }

    double diagonal() const { return std::hypot(p2.x - p1.x, p2.y - p1.y); }

    double width_of(int p) const
    {
        auto it = pen_widths.find(p);
        const double width = it == pen_widths.end() ? all_widths : it->second;
        return relative_widths ? width / 100 * diagonal() / plotter_units_per_mm : width;
    }
    int32_t rgb_of(int p) const
    {
        auto it = pen_rgb.find(p);
        return it == pen_rgb.end() ? no_rgb : it->second;
    }

    // PCL's picture frame (ESC *c#X, ESC *c#Y), in plotter units; 0: the plot area's.
    double frame_width = 0, frame_height = 0;

    // The plot area as the sheet lies after RO, or the picture frame where PCL sets one.
    void default_scaling_points()
    {
        const bool turned = drawing.rotation == 90 || drawing.rotation == 270;
        const bool landscape = drawing.landscape_sheet != turned;
        p1 = {0, 0};
        p2 = landscape ? PlotterPoint{area_long, area_short} : PlotterPoint{area_short, area_long};
        if (frame_width > 0 && frame_height > 0)
            p2 = turned ? PlotterPoint{frame_height, frame_width} : PlotterPoint{frame_width, frame_height};
    }

    // DF: the defaults of everything but P1, P2 and the rotation.
    void defaults()
    {
        absolute = true;
        relative_widths = false;
        all_widths = default_pen_width_mm;
        pen_widths.clear();
        char_width = default_char_width_cm * plotter_units_per_mm * 10;
        char_height = default_char_height_cm * plotter_units_per_mm * 10;
        run = 1, rise = 0, slant = 0, extra_spacing = 0, extra_lines = 0;
        vertical = false;
        label_origin = 1;
        terminator = etx;
        terminator_printed = false;
        line_type = 0;
        dots = false;
        pattern_percent = 4;
        pattern_absolute = false;
        for (auto& type : user_line_types) type.clear();
        line_end = LineEnd::round;
        line_join = LineJoin::round;
        fill_kind = FillKind::solid;
        fill_spacing = 0, fill_angle = 0, fill_shading = 1;
        scaled = false;
        windowed = false;
        tick_plus = tick_minus = 0.5;
        polygon_mode = false;
        polygon.clear();
        in_stroke = false;
        line_held = false;
    }

    void reset_plotter()
    {
        defaults();
        // The palette back to its default colours, for a stream that gave pens colours.
        for (auto& [number, rgb] : pen_rgb) rgb = default_palette[number % 8];
        pen_down = false;
        position = {0, 0};
        default_scaling_points();
    }

    // The numbers after a mnemonic, up to its terminator (";", or the next command's letter,
    // an escape or the end). A quoted string (CO, BP) is passed over. False on a malformed
    // number.
    bool parameters()
    {
        values.clear();
        for (;;) {
            while (!at_end() && (is_space(bytes[at]) || bytes[at] == ',')) ++at;
            if (at_end() || is_letter(bytes[at]) || bytes[at] == esc) return true;
            if (bytes[at] == ';') {
                ++at;
                return true;
            }
            if (bytes[at] == '"') {
                const size_t start = at++;
                while (!at_end() && bytes[at] != '"') ++at;
                if (at_end())
                    return fail("truncated: the stream ends inside the string at offset " + std::to_string(start));
                ++at;
                continue;
            }
            size_t start = at;
            const bool negative = bytes[at] == '-';
            if (bytes[at] == '+' || bytes[at] == '-') ++at;
            size_t digits = 0;
            uint64_t whole = 0;  // the integer part's value, exact while it has at most 15 digits
            while (!at_end() && is_digit(bytes[at])) {
                if (digits < 15) whole = whole * 10 + uint64_t(bytes[at] - '0');
                ++at, ++digits;
            }
            // A plain integer of up to 15 digits, most of what a plot holds, is its exact value
            // as a double: strtod would give the same bits at several times the cost.
            if (digits > 0 && digits <= 15 &&
                (at_end() || (bytes[at] != '.' && bytes[at] != 'e' && bytes[at] != 'E'))) {
                const double value = negative ? -double(whole) : double(whole);
                if (!(std::fabs(value) <= largest_number))
                    return fail("not HP-GL/2: the number at offset " + std::to_string(start) + " is out of range");
                values.push_back(value);
                continue;
            }
            if (!at_end() && bytes[at] == '.') {
                ++at;
                while (!at_end() && is_digit(bytes[at])) ++at, ++digits;
            }
            if (digits == 0) return fail("not HP-GL/2: " + byte_at(bytes, start) + " is no number");
            // An exponent, as some programs write their reals (never a command: no
            // mnemonic is E followed by a digit or sign).
            // Its size is judged before the conversion, which must not overflow.
            int exponent = 0;
            const size_t mantissa_end = at;
            if (at + 1 < bytes.size() && (bytes[at] == 'e' || bytes[at] == 'E') &&
                (is_digit(bytes[at + 1]) || ((bytes[at + 1] == '-' || bytes[at + 1] == '+') && at + 2 < bytes.size() &&
                                             is_digit(bytes[at + 2])))) {
                const bool negative_exponent = bytes[at + 1] == '-';
                at += is_digit(bytes[at + 1]) ? 1 : 2;
                while (!at_end() && is_digit(bytes[at])) exponent = std::min(exponent * 10 + (bytes[at++] - '0'), 9999);
                if (negative_exponent) exponent = -exponent;
            }
            double value = 0;
            if (exponent > 12) {
                value = std::strtod(std::string(bytes.substr(start, mantissa_end - start)).c_str(), nullptr);
                if (value != 0)
                    return fail("not HP-GL/2: the number at offset " + std::to_string(start) + " is out of range");
            } else if (exponent >= -30) {
                value = std::strtod(std::string(bytes.substr(start, at - start)).c_str(), nullptr);
            }
            if (!(std::fabs(value) <= largest_number))
                return fail("not HP-GL/2: the number at offset " + std::to_string(start) + " is out of range");
            values.push_back(value);
        }
    }

    // User units (after SC) to plotter units.
    PlotterPoint to_plotter(double x, double y) const
    {
        return scaled ? PlotterPoint{offset_x + x * scale_x, offset_y + y * scale_y} : PlotterPoint{x, y};
    }
    PlotterPoint relative_to_plotter(double dx, double dy) const
    {
        return scaled ? PlotterPoint{position.x + dx * scale_x, position.y + dy * scale_y}
                      : PlotterPoint{position.x + dx, position.y + dy};
    }
    PlotterPoint target_of(double x, double y) const { return absolute ? to_plotter(x, y) : relative_to_plotter(x, y); }

    void update_scaling()
    {
        if (!scaled) return;
        const std::vector<double>& v = scale_parameters;
        const int type = v.size() >= 5 ? int(v[4]) : 0;
        const double width = p2.x - p1.x, height = p2.y - p1.y;
        if (type == 2) {
            scale_x = v[1], scale_y = v[3];
            offset_x = p1.x - v[0] * scale_x, offset_y = p1.y - v[2] * scale_y;
            return;
        }
        scale_x = width / (v[1] - v[0]), scale_y = height / (v[3] - v[2]);
        double left = 0, bottom = 0;
        if (type == 1) {
            // Isotropic: one scale for both axes, the drawing placed in the rest by SC's
            // percentages (50 %: centred).
            const double both = std::min(std::fabs(scale_x), std::fabs(scale_y));
            scale_x = std::copysign(both, scale_x), scale_y = std::copysign(both, scale_y);
            const double left_percent = v.size() >= 6 ? v[5] : 50, bottom_percent = v.size() >= 7 ? v[6] : 50;
            left = (width - (v[1] - v[0]) * scale_x) * left_percent / 100;
            bottom = (height - (v[3] - v[2]) * scale_y) * bottom_percent / 100;
        }
        offset_x = p1.x + left - v[0] * scale_x, offset_y = p1.y + bottom - v[2] * scale_y;
    }

    // The dashes of the line type now in effect, in plotter units.
    void dashes_of(std::vector<double>& dashes) const
    {
        dashes.clear();
        if (line_type == 0 || dots) return;
        const int index = std::abs(line_type) - 1;
        const std::vector<double>& percents =
            user_line_types[index].empty() ? fixed_line_types[index] : user_line_types[index];
        const double length =
            pattern_absolute ? pattern_percent * plotter_units_per_mm : pattern_percent / 100 * diagonal();
        for (double percent : percents) dashes.push_back(percent / 100 * length);
    }

    // The drawing's stroke styles and dash patterns by their bits, each held once.
    struct BitsLess {
        bool operator()(const std::vector<double>& a, const std::vector<double>& b) const
        {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [](double x, double y) { return bits_of(x) < bits_of(y); });
        }
    };
    using StyleKey = std::array<uint64_t, 4>;
    static StyleKey key_of(const PlotStrokeStyle& style)
    {
        return {uint32_t(style.pen), bits_of(style.width_mm), uint64_t(uint32_t(style.rgb)) << 32 | style.dashes,
                unsigned(style.end) << 8 | unsigned(style.join)};
    }
    std::map<StyleKey, uint32_t> stroke_style_index;
    std::map<std::vector<double>, uint32_t, BitsLess> dash_pattern_index;
    std::vector<double> dashes;  // the pattern of the stroke being begun
    uint32_t last_style = UINT32_MAX;
    StyleKey last_style_key{};

    uint32_t dash_pattern_of_line_type()
    {
        dashes_of(dashes);
        if (dashes.empty()) return no_dashes;
        const auto [it, added] = dash_pattern_index.try_emplace(dashes, uint32_t(drawing.dash_patterns.size()));
        if (added) drawing.dash_patterns.push_back(dashes);
        return it->second;
    }

    uint32_t stroke_style_now()
    {
        const PlotStrokeStyle style{pen, width_of(pen), rgb_of(pen), dash_pattern_of_line_type(), line_end, line_join};
        const StyleKey key = key_of(style);
        if (last_style != UINT32_MAX && key == last_style_key) return last_style;
        const auto [it, added] = stroke_style_index.try_emplace(key, uint32_t(drawing.stroke_styles.size()));
        if (added) drawing.stroke_styles.push_back(style);
        last_style = it->second;
        last_style_key = key;
        return last_style;
    }

    void begin_stroke(PlotterPoint from)
    {
        drawing.strokes.push_back(PlotStroke{drawing.points.size(), 1, stroke_style_now()});
        drawing.points.push_back(from);
        in_stroke = true;
    }

    // The part of a segment inside IW's window (Liang-Barsky); false when none is.
    bool clip_to_window(PlotterPoint& a, PlotterPoint& b) const
    {
        double t0 = 0, t1 = 1;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x - window_low.x, window_high.x - a.x, a.y - window_low.y, window_high.y - a.y};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0) return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
        const PlotterPoint from = a;
        a = {from.x + t0 * dx, from.y + t0 * dy};
        b = {from.x + t1 * dx, from.y + t1 * dy};
        return true;
    }

    // A pen-down segment from the position to target, in the pen, the line type and the window.
    void draw_segment(PlotterPoint target)
    {
        if (pen == 0) return;
        if (dots) {
            // LT0: a dot at each end of the vector.
            for (PlotterPoint point : {position, target}) {
                if (windowed && !(point.x >= window_low.x && point.x <= window_high.x && point.y >= window_low.y &&
                                  point.y <= window_high.y))
                    continue;
                begin_stroke(point);
            }
            in_stroke = false;
            return;
        }
        PlotterPoint from = position, to = target;
        if (windowed) {
            if (!clip_to_window(from, to)) {
                in_stroke = false;
                return;
            }
            if (from.x != position.x || from.y != position.y) in_stroke = false;
        }
        if (!in_stroke || drawing.strokes.back().count == UINT32_MAX) begin_stroke(from);
        drawing.points.push_back(to);
        ++drawing.strokes.back().count;
        if (to.x != target.x || to.y != target.y) in_stroke = false;
    }

    // A move of the pen, drawing when it is down and holds a pen; in polygon mode, a point
    // of the polygon buffer.
    void move_to(PlotterPoint target)
    {
        if (polygon_mode) {
            if (!pen_down || polygon.empty()) polygon.push_back(Ring{{target}, {false}});
            if (pen_down) {
                polygon.back().points.push_back(target);
                polygon.back().drawn.push_back(true);
            }
            position = target;
            return;
        }
        if (pen_down)
            draw_segment(target);
        else {
            drawing.pen_up_travel += std::hypot(target.x - position.x, target.y - position.y);
            in_stroke = false;
        }
        position = target;
    }

    bool moves(std::string_view mnemonic)
    {
        if (values.size() % 2 != 0)
            return fail("not HP-GL/2: " + std::string(mnemonic) + " with an odd number of coordinates at offset " +
                        std::to_string(at));
        for (size_t i = 0; i < values.size(); i += 2) move_to(target_of(values[i], values[i + 1]));
        return true;
    }

    // Chords arcs and curves may still add beyond the fewest a command: those of a stream
    // full of full circles are bounded by its size, each later arc drawn with fewer chords.
    size_t chord_budget = 0;
    int chords_allowed(int wanted)
    {
        const size_t chords = std::max<size_t>(std::min<size_t>(size_t(wanted), chord_budget), fewest_chords);
        chord_budget -= std::min(chord_budget, chords);
        return int(std::min<size_t>(chords, size_t(wanted)));
    }

    // An arc about centre from the pen position, sweeping degrees counter-clockwise (clockwise
    // when negative), in chords of the chord angle: at most 720 chords.
    void arc(PlotterPoint centre, double sweep, double chord)
    {
        sweep = std::clamp(sweep, -360.0, 360.0);
        chord = std::clamp(std::fabs(chord), smallest_chord_degrees, 180.0);
        const double radius = std::hypot(position.x - centre.x, position.y - centre.y);
        const double start = std::atan2(position.y - centre.y, position.x - centre.x);
        const int chords = chords_allowed(std::max(1, int(std::ceil(std::fabs(sweep) / chord))));
        for (int i = 1; i <= chords; ++i) {
            const double angle = start + sweep * pi / 180 * i / chords;
            move_to({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
        }
    }

    // The arc through the pen position, middle and end (AT, RT), or a line when they are in line.
    void three_point_arc(PlotterPoint middle, PlotterPoint end, double chord)
    {
        const PlotterPoint a = position;
        const double d = 2 * (a.x * (middle.y - end.y) + middle.x * (end.y - a.y) + end.x * (a.y - middle.y));
        if (d == 0 || !std::isfinite(d)) {
            move_to(end);
            return;
        }
        const double a2 = a.x * a.x + a.y * a.y, m2 = middle.x * middle.x + middle.y * middle.y,
                     e2 = end.x * end.x + end.y * end.y;
        const PlotterPoint centre{(a2 * (middle.y - end.y) + m2 * (end.y - a.y) + e2 * (a.y - middle.y)) / d,
                                  (a2 * (end.x - middle.x) + m2 * (a.x - end.x) + e2 * (middle.x - a.x)) / d};
        auto angle_of = [&](PlotterPoint p) { return std::atan2(p.y - centre.y, p.x - centre.x); };
        const double start = angle_of(a);
        auto turn = [](double angle) { return angle < 0 ? angle + 2 * pi : angle; };
        const double to_middle = turn(angle_of(middle) - start), to_end = turn(angle_of(end) - start);
        const double sweep = to_middle <= to_end ? to_end : to_end - 2 * pi;  // through the middle
        arc(centre, sweep * 180 / pi, chord);
        position = end;
    }

    // A closed circle about the pen position, the pen lowered for it and back as it was.
    void circle(double radius, double chord)
    {
        const PlotterPoint centre = position;
        const bool was_down = pen_down;
        const PlotterPoint start{centre.x + radius * (scaled ? scale_x : 1), centre.y};
        if (polygon_mode) polygon.push_back(Ring{{start}, {false}});
        in_stroke = false;
        position = start;
        pen_down = true;
        arc(centre, 360, chord);
        pen_down = was_down;
        in_stroke = false;
        if (polygon_mode) polygon.back().closure_drawn = true;
        position = centre;
    }

    void cubic(PlotterPoint c1, PlotterPoint c2, PlotterPoint end)
    {
        const PlotterPoint a = position;
        const int chords = chords_allowed(bezier_chords);
        for (int i = 1; i <= chords; ++i) {
            const double t = double(i) / chords, u = 1 - t;
            const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
            move_to({b0 * a.x + b1 * c1.x + b2 * c2.x + b3 * end.x, b0 * a.y + b1 * c1.y + b2 * c2.y + b3 * end.y});
        }
    }

    // Points the polygon buffer may still give EP and FP: each may draw the buffer again, so
    // that a buffer drawn over and over is bounded by the stream's size.
    size_t polygon_budget = 0;
    bool polygon_allowed(const std::vector<Ring>& rings, std::string_view mnemonic)
    {
        size_t points = 0;
        for (const Ring& ring : rings) points += ring.points.size();
        if (points > polygon_budget) {
            skip(std::string(mnemonic) + " beyond 8 points a byte of the stream");
            return false;
        }
        polygon_budget -= points;
        return true;
    }

    // The polygon buffer's rings: filled (FP, RA, RR, WG) or edged (EP, EA, ER, EW) in the pen.
    void fill_polygon(const std::vector<Ring>& rings, bool nonzero)
    {
        if (pen == 0 || rings.empty()) return;
        const double spacing = fill_spacing > 0 ? fill_spacing : diagonal() / 100;
        PlotFill fill{pen, rgb_of(pen), width_of(pen), fill_kind, spacing, fill_angle, fill_shading, nonzero, {}};
        for (const Ring& ring : rings) {
            if (ring.points.size() < 3) continue;
            std::vector<PlotterPoint> points = ring.points;
            if (windowed) {
                cut_ring_to_window(points);
                // The points a cut adds count against the buffer's budget.
                const size_t added = points.size() - std::min(points.size(), ring.points.size());
                polygon_budget -= std::min(polygon_budget, added);
            }
            if (points.size() >= 3) fill.rings.push_back(std::move(points));
        }
        if (!fill.rings.empty()) drawing.fills.push_back(std::move(fill));
    }

    // A fill ring cut to IW's window, one side of the window at a time (Sutherland-Hodgman).
    // Each ring cut alone against the convex window keeps every inside point's winding
    // number, so the even-odd and the nonzero rule fill the same area as the uncut rings
    // there. Runs of points along a side are kept as their two ends: the path between them
    // lies on the side, so it changes no winding number, and a cut ring stays near the
    // ring's own size.
    void cut_ring_to_window(std::vector<PlotterPoint>& ring) const
    {
        std::vector<PlotterPoint> cut;
        for (int side = 0; side < 4 && !ring.empty(); ++side) {
            const bool along_x = side < 2;  // the side is a line of constant x
            const double edge = side == 0   ? window_low.x
                                : side == 1 ? window_high.x
                                : side == 2 ? window_low.y
                                            : window_high.y;
            const bool low = side % 2 == 0;
            auto coordinate = [&](PlotterPoint p) { return along_x ? p.x : p.y; };
            auto inside = [&](PlotterPoint p) { return low ? coordinate(p) >= edge : coordinate(p) <= edge; };
            auto crossing = [&](PlotterPoint a, PlotterPoint b) {
                const double t = (edge - coordinate(a)) / (coordinate(b) - coordinate(a));
                return along_x ? PlotterPoint{edge, a.y + t * (b.y - a.y)} : PlotterPoint{a.x + t * (b.x - a.x), edge};
            };
            auto on_side = [&](PlotterPoint p) { return coordinate(p) == edge; };
            auto keep = [&](PlotterPoint p) {
                if (!cut.empty() && cut.back().x == p.x && cut.back().y == p.y) return;
                // Three in a row along the side: the middle one goes.
                if (cut.size() >= 2 && on_side(p) && on_side(cut.back()) && on_side(cut[cut.size() - 2]))
                    cut.back() = p;
                else
                    cut.push_back(p);
            };
            cut.clear();
            PlotterPoint before = ring.back();
            for (PlotterPoint p : ring) {
                const bool in = inside(p), was_in = inside(before);
                if (in != was_in) keep(crossing(before, p));
                if (in) keep(p);
                before = p;
            }
            // The ring closes: a last point equal to the first, or runs along the side across
            // the closure, are folded the same way.
            while (cut.size() >= 2 && cut.back().x == cut.front().x && cut.back().y == cut.front().y) cut.pop_back();
            while (cut.size() >= 3 && on_side(cut.back()) && on_side(cut.front()) && on_side(cut[cut.size() - 2]))
                cut.pop_back();
            while (cut.size() >= 3 && on_side(cut.back()) && on_side(cut.front()) && on_side(cut[1]))
                cut.erase(cut.begin());
            ring.swap(cut);
        }
    }

    void edge_polygon(const std::vector<Ring>& rings)
    {
        const PlotterPoint kept = position;
        const bool was_down = pen_down;
        for (const Ring& ring : rings) {
            in_stroke = false;
            position = ring.points[0];
            pen_down = true;
            for (size_t i = 1; i < ring.points.size(); ++i) {
                if (ring.drawn[i])
                    draw_segment(ring.points[i]);
                else
                    in_stroke = false;
                position = ring.points[i];
            }
            if (ring.closure_drawn && ring.points.size() > 1) draw_segment(ring.points[0]);
        }
        in_stroke = false;
        position = kept;
        pen_down = was_down;
    }

    void rectangle_rings(PlotterPoint corner, std::vector<Ring>& rings) const
    {
        rings.assign(
            1,
            Ring{{position, {corner.x, position.y}, corner, {position.x, corner.y}}, {false, true, true, true}, true});
    }

    void wedge_rings(double radius, double start, double sweep, double chord, std::vector<Ring>& rings)
    {
        const PlotterPoint centre = position;
        const double scale = scaled ? scale_x : 1;
        sweep = std::clamp(sweep, -360.0, 360.0);
        chord = std::clamp(std::fabs(chord), smallest_chord_degrees, 180.0);
        const int chords = chords_allowed(std::max(1, int(std::ceil(std::fabs(sweep) / chord))));
        Ring ring{{centre}, {false}, true};
        for (int i = 0; i <= chords; ++i) {
            const double angle = (start + sweep * i / chords) * pi / 180;
            ring.points.push_back(
                {centre.x + radius * scale * std::cos(angle), centre.y + radius * scale * std::sin(angle)});
            ring.drawn.push_back(true);
        }
        rings.assign(1, std::move(ring));
    }

    // The label's text, split at carriage returns and line feeds, each line a label.
    void place_label(std::string_view text)
    {
        const double advance = char_width * label_advance_per_width * (1 + extra_spacing);
        const double line_spacing = char_height * 2 * (1 + extra_lines);
        // DV's cells one below the other, as the stroke font draws them.
        const double cell_below = char_height * 2 * (1 + extra_spacing);
        // Along the base line (run, rise) and down from it.
        auto along = [&](double a, double d) {
            return PlotterPoint{position.x + a * run + d * rise, position.y + a * rise - d * run};
        };
        PlotterPoint start = position;
        size_t begin = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            if (!end && text[i] != '\r' && text[i] != '\n') continue;
            std::string_view line = text.substr(begin, i - begin);
            if (!line.empty() && char_width > 0 && char_height > 0) {
                // LO: where the label stands about the pen position.
                const int origin = label_origin > 10 ? label_origin - 10 : label_origin;
                const double length = vertical ? 0 : double(line.size()) * advance;
                const double height = vertical ? double(line.size()) * line_spacing / 2 : char_height;
                const int column = (origin - 1) / 3, row = (origin - 1) % 3;
                double shift_along = -length * column / 2, shift_up = -height * row / 2;
                if (label_origin > 10) {
                    shift_along += (1 - column) * char_width / 2;
                    shift_up += (1 - row) * char_height / 2;
                }
                if (pen != 0)
                    add_plot_label(drawing,
                                   PlotLabelStyle{pen, width_of(pen), char_width, char_height, rgb_of(pen), run, rise,
                                                  slant, 1 + extra_spacing, vertical},
                                   along(shift_along, -shift_up), line);
                position =
                    vertical ? along(0, double(line.size()) * cell_below) : along(double(line.size()) * advance, 0);
            }
            if (end) break;
            if (text[i] == '\r') {
                position = start;
            } else {
                position = PlotterPoint{position.x + line_spacing * rise, position.y - line_spacing * run};
                start = PlotterPoint{start.x + line_spacing * rise, start.y - line_spacing * run};
            }
            begin = i + 1;
        }
        in_stroke = false;
        hold_line(start);
    }

    PlotterPoint carriage_return_point() const
    {
        return line_held && position.x == line_left.x && position.y == line_left.y ? line_start : position;
    }
    void hold_line(PlotterPoint start)
    {
        line_start = start;
        line_left = position;
        line_held = true;
    }

    // The character size as SI gives it, in cm; none beyond the sheet, and none negative.
    void character_size(double width_cm, double height_cm)
    {
        if (width_cm < 0 || height_cm < 0) {
            skip("SI with a negative size");
            return;
        }
        char_width = std::min(width_cm, largest_char_size_cm) * 10 * plotter_units_per_mm;
        char_height = std::min(height_cm, largest_char_size_cm) * 10 * plotter_units_per_mm;
    }
};

// The commands, one function each; values holds the numbers of those that take numbers.
using Command = bool (*)(Reader&, std::string_view mnemonic);

bool do_nothing(Reader&, std::string_view) { return true; }

bool initialize(Reader& r, std::string_view)
{
    r.drawing.rotation = 0;
    r.reset_plotter();
    return true;
}
bool default_values(Reader& r, std::string_view)
{
    r.defaults();
    return true;
}

bool input_points(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    if (v.empty())
        r.default_scaling_points();
    else if (v.size() == 2) {
        const PlotterPoint span{r.p2.x - r.p1.x, r.p2.y - r.p1.y};
        r.p1 = {v[0], v[1]};
        r.p2 = {v[0] + span.x, v[1] + span.y};
    } else if (v.size() >= 4) {
        r.p1 = {v[0], v[1]};
        r.p2 = {v[2], v[3]};
    }
    r.update_scaling();
    return true;
}

// IR: P1 and P2 in percent of the plot area.
bool input_relative_points(Reader& r, std::string_view mnemonic)
{
    std::vector<double> percents = r.values;
    r.default_scaling_points();
    const PlotterPoint area = r.p2;
    r.values.clear();
    for (size_t i = 0; i < percents.size() && i < 4; ++i)
        r.values.push_back(percents[i] / 100 * (i % 2 ? area.y : area.x));
    return input_points(r, mnemonic);
}

bool scale(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    if (v.size() < 4) {
        r.scaled = false;
        return true;
    }
    const int type = v.size() >= 5 ? int(v[4]) : 0;
    if ((type != 2 && (v[0] == v[1] || v[2] == v[3])) || (type == 2 && (v[1] == 0 || v[3] == 0))) {
        r.skip("SC of an empty range");
        return true;
    }
    r.scale_parameters = v;
    r.scaled = true;
    r.update_scaling();
    return true;
}

bool input_window(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    if (v.size() < 4) {
        r.windowed = false;
        return true;
    }
    const PlotterPoint a = r.to_plotter(v[0], v[1]), b = r.to_plotter(v[2], v[3]);
    r.window_low = {std::min(a.x, b.x), std::min(a.y, b.y)};
    r.window_high = {std::max(a.x, b.x), std::max(a.y, b.y)};
    r.windowed = true;
    r.in_stroke = false;
    return true;
}

bool rotate(Reader& r, std::string_view)
{
    int angle = r.values.empty() ? 0 : int(r.values[0]);
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        r.skip("RO of an angle other than 0, 90, 180 and 270");
    else if (!r.drawing.strokes.empty() || !r.drawing.labels.empty() || !r.drawing.fills.empty())
        r.skip("RO after the drawing began");
    else {
        r.drawing.rotation = angle;
        r.default_scaling_points();
        r.update_scaling();
    }
    return true;
}

bool velocity(Reader& r, std::string_view)
{
    r.drawing.speed_given = !r.values.empty();
    r.drawing.speed = r.values.empty() ? 0 : r.values[0];
    return true;
}

bool select_pen(Reader& r, std::string_view)
{
    int next = r.values.empty() ? 0 : int(r.values[0]);
    if (next < 0) return r.fail("not HP-GL/2: pen " + std::to_string(next) + " at offset " + std::to_string(r.at));
    if (next != r.pen) r.in_stroke = false;
    if (next != 0 && next != r.holder) ++r.drawing.pen_changes;
    r.holder = next;
    r.pen = next;
    return true;
}

// PW, in mm (WU0) or percent of the P1-P2 diagonal (WU1): none wider than the sheet, none negative.
bool pen_width(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    r.in_stroke = false;
    if (v.empty()) {
        r.all_widths = r.relative_widths ? 0.1 : default_pen_width_mm;
        r.pen_widths.clear();
        return true;
    }
    if (v[0] < 0) {
        r.skip("PW with a negative width");
        return true;
    }
    const double limit = r.relative_widths ? largest_width_mm * plotter_units_per_mm / std::max(r.diagonal(), 1.0) * 100
                                           : largest_width_mm;
    const double width = std::min(v[0], limit);
    if (v.size() == 1) {
        r.all_widths = width;
        r.pen_widths.clear();
    } else {
        r.pen_widths[int(v[1])] = width;
    }
    return true;
}

bool width_unit(Reader& r, std::string_view)
{
    r.relative_widths = !r.values.empty() && r.values[0] == 1;
    r.all_widths = r.relative_widths ? 0.1 : default_pen_width_mm;
    r.pen_widths.clear();
    r.in_stroke = false;
    return true;
}

// PC pen,r,g,b in 0 to 255; PC pen alone, the pen's colour in the default palette; PC alone, all.
bool pen_colour(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    r.in_stroke = false;
    if (v.empty()) {
        for (auto& [number, rgb] : r.pen_rgb) rgb = default_palette[number % 8];
        return true;
    }
    const int number = int(v[0]);
    if (number < 0) {
        r.skip("PC of a negative pen");
        return true;
    }
    if (v.size() < 4) {
        r.pen_rgb[number] = default_palette[number % 8];
        return true;
    }
    auto channel = [](double c) { return int32_t(std::lround(std::clamp(c, 0.0, 255.0))); };
    r.pen_rgb[number] = channel(v[1]) << 16 | channel(v[2]) << 8 | channel(v[3]);
    return true;
}

// NP: the palette's size; its pens take the default palette's colours.
bool number_of_pens(Reader& r, std::string_view)
{
    const int count = r.values.empty() ? 8 : std::clamp(int(r.values[0]), 2, 256);
    for (int number = 0; number < count; ++number) r.pen_rgb[number] = default_palette[number % 8];
    r.in_stroke = false;
    return true;
}

bool pen_up_or_down(Reader& r, std::string_view mnemonic)
{
    r.pen_down = mnemonic == "PD";
    if (!r.pen_down) r.in_stroke = false;
    return r.moves(mnemonic);
}

bool plot_absolute_or_relative(Reader& r, std::string_view mnemonic)
{
    r.absolute = mnemonic == "PA";
    return r.moves(mnemonic);
}

bool arc_absolute_or_relative(Reader& r, std::string_view mnemonic)
{
    const std::vector<double>& v = r.values;
    if (v.size() < 3) {
        r.skip(std::string(mnemonic) + " without its centre and angle");
        return true;
    }
    const PlotterPoint centre = mnemonic == "AA" ? r.to_plotter(v[0], v[1]) : r.relative_to_plotter(v[0], v[1]);
    r.arc(centre, v[2], v.size() >= 4 ? v[3] : default_chord_degrees);
    return true;
}

bool three_point_arc(Reader& r, std::string_view mnemonic)
{
    const std::vector<double>& v = r.values;
    if (v.size() < 4) {
        r.skip(std::string(mnemonic) + " without its points");
        return true;
    }
    const bool absolute = mnemonic == "AT";
    const PlotterPoint middle = absolute ? r.to_plotter(v[0], v[1]) : r.relative_to_plotter(v[0], v[1]);
    const PlotterPoint end = absolute ? r.to_plotter(v[2], v[3]) : r.relative_to_plotter(v[2], v[3]);
    r.three_point_arc(middle, end, v.size() >= 5 ? v[4] : default_chord_degrees);
    return true;
}

bool circle(Reader& r, std::string_view)
{
    if (r.values.empty()) {
        r.skip("CI without its radius");
        return true;
    }
    r.circle(r.values[0], r.values.size() >= 2 ? r.values[1] : default_chord_degrees);
    return true;
}

bool bezier(Reader& r, std::string_view mnemonic)
{
    const std::vector<double>& v = r.values;
    const bool absolute = mnemonic == "BZ";
    for (size_t i = 0; i + 6 <= v.size(); i += 6) {
        const PlotterPoint from = r.position;
        auto point = [&](size_t k) {
            return absolute ? r.to_plotter(v[k], v[k + 1])
                            : PlotterPoint{from.x + v[k] * (r.scaled ? r.scale_x : 1),
                                           from.y + v[k + 1] * (r.scaled ? r.scale_y : 1)};
        };
        r.cubic(point(i), point(i + 2), point(i + 4));
    }
    if (v.size() % 6 != 0) r.skip(std::string(mnemonic) + " with an incomplete curve");
    return true;
}

// PM0 opens the polygon buffer at the pen position; PM1 closes a ring, PM2 the polygon.
bool polygon_mode(Reader& r, std::string_view)
{
    const int mode = r.values.empty() ? 0 : int(r.values[0]);
    if (mode == 0) {
        r.polygon.clear();
        r.polygon.push_back(Ring{{r.position}, {false}});
        r.polygon_mode = true;
        r.in_stroke = false;
    } else if (r.polygon_mode && !r.polygon.empty()) {
        // The closing edge is drawn by EP when the pen is down as the ring closes.
        r.polygon.back().closure_drawn = r.pen_down;
        if (mode == 1)
            r.polygon.push_back(Ring{{r.position}, {false}});
        else
            r.polygon_mode = false;
    }
    return true;
}

bool edge_polygon(Reader& r, std::string_view mnemonic)
{
    if (r.polygon_allowed(r.polygon, mnemonic)) r.edge_polygon(r.polygon);
    return true;
}
bool fill_polygon(Reader& r, std::string_view mnemonic)
{
    if (r.polygon_allowed(r.polygon, mnemonic)) r.fill_polygon(r.polygon, !r.values.empty() && r.values[0] == 1);
    return true;
}

// RA, RR, EA, ER: a rectangle from the pen position to the corner, filled or edged.
bool rectangle(Reader& r, std::string_view mnemonic)
{
    const std::vector<double>& v = r.values;
    if (v.size() < 2) {
        r.skip(std::string(mnemonic) + " without its corner");
        return true;
    }
    const bool absolute = mnemonic[1] == 'A';
    const PlotterPoint corner = absolute ? r.to_plotter(v[0], v[1]) : r.relative_to_plotter(v[0], v[1]);
    std::vector<Ring> rings;
    r.rectangle_rings(corner, rings);
    if (mnemonic[0] == 'E')
        r.edge_polygon(rings);
    else
        r.fill_polygon(rings, false);
    return true;
}

bool wedge(Reader& r, std::string_view mnemonic)
{
    const std::vector<double>& v = r.values;
    if (v.size() < 3) {
        r.skip(std::string(mnemonic) + " without its radius and angles");
        return true;
    }
    std::vector<Ring> rings;
    r.wedge_rings(v[0], v[1], v[2], v.size() >= 4 ? v[3] : default_chord_degrees, rings);
    if (mnemonic == "EW")
        r.edge_polygon(rings);
    else
        r.fill_polygon(rings, false);
    return true;
}

// LT type[,length[,mode]]: LT alone solid, LT0 dots at the vectors' ends, 1 to 8 (and the
// adaptive -1 to -8, drawn as the fixed ones) a pattern; LT99 goes back to the one before.
bool line_type(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    r.in_stroke = false;
    if (v.empty()) {
        r.line_type = 0;
        r.dots = false;
        return true;
    }
    const int type = int(v[0]);
    if (type == 99) return true;
    if (type < -8 || type > 8) {
        r.skip("LT of an unknown type");
        return true;
    }
    if (v.size() >= 2) {
        if (v[1] <= 0) {
            r.skip("LT with a pattern length not above 0");
            return true;
        }
        r.pattern_percent = v[1];
        if (v.size() >= 3) r.pattern_absolute = v[2] == 1;
    }
    r.dots = type == 0;
    r.line_type = type;
    return true;
}

// UL index,gap,...: a line type of the stream's own, in percent of the pattern.
bool user_line_type(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    if (v.empty()) {
        for (auto& type : r.user_line_types) type.clear();
        return true;
    }
    const int index = std::abs(int(v[0]));
    if (index < 1 || index > 8) {
        r.skip("UL of an unknown type");
        return true;
    }
    double sum = 0;
    for (size_t i = 1; i < v.size(); ++i) sum += std::max(v[i], 0.0);
    std::vector<double>& type = r.user_line_types[index - 1];
    type.clear();
    if (sum <= 0) return true;
    for (size_t i = 1; i < v.size() && i <= 20; ++i) type.push_back(std::max(v[i], 0.0) / sum * 100);
    if (type.size() % 2 != 0) type.push_back(0);
    r.in_stroke = false;
    return true;
}

// LA kind,value pairs: 1 the ends (butt, square, triangular, round), 2 the joins.
bool line_attributes(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    r.in_stroke = false;
    if (v.empty()) {
        r.line_end = LineEnd::round;
        r.line_join = LineJoin::round;
        return true;
    }
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        const int kind = int(v[i]), value = int(v[i + 1]);
        if (kind == 1) r.line_end = value == 1 ? LineEnd::butt : value == 2 ? LineEnd::square : LineEnd::round;
        if (kind == 2)
            r.line_join = value == 1 || value == 2   ? LineJoin::miter
                          : value == 5 || value == 6 ? LineJoin::bevel
                                                     : LineJoin::round;
    }
    return true;
}

// FT type[,option1[,option2]]: 1 and 2 solid, 3 hatched and 4 cross-hatched (spacing in user
// units, angle), 10 shading in percent; other kinds fill solid.
bool fill_type(Reader& r, std::string_view)
{
    const std::vector<double>& v = r.values;
    const int type = v.empty() ? 1 : int(v[0]);
    r.fill_kind = FillKind::solid;
    r.fill_shading = 1;
    if (type == 3 || type == 4) {
        r.fill_kind = type == 3 ? FillKind::hatched : FillKind::cross_hatched;
        r.fill_spacing = v.size() >= 2 && v[1] > 0 ? v[1] * (r.scaled ? std::fabs(r.scale_x) : 1) : 0;
        r.fill_angle = v.size() >= 3 ? v[2] : 0;
    } else if (type == 10) {
        r.fill_shading = v.size() >= 2 ? std::clamp(v[1], 0.0, 100.0) / 100 : 1;
    }
    return true;
}

// TL: the tick marks' length in percent of P1-P2; XT and YT draw one at the pen position.
bool tick_length(Reader& r, std::string_view)
{
    r.tick_plus = r.values.empty() ? 0.5 : std::clamp(r.values[0], -128.0, 128.0);
    r.tick_minus = r.values.size() >= 2 ? std::clamp(r.values[1], -128.0, 128.0) : r.values.empty() ? 0.5 : 0;
    return true;
}
bool tick(Reader& r, std::string_view mnemonic)
{
    const bool x_tick = mnemonic == "XT";
    const double span = x_tick ? r.p2.y - r.p1.y : r.p2.x - r.p1.x;
    const PlotterPoint at = r.position;
    const bool was_down = r.pen_down;
    auto offset = [&](double percent) {
        const double d = percent / 100 * span;
        return x_tick ? PlotterPoint{at.x, at.y + d} : PlotterPoint{at.x + d, at.y};
    };
    r.in_stroke = false;
    r.position = offset(r.tick_plus);
    r.pen_down = true;
    r.draw_segment(offset(-r.tick_minus));
    r.in_stroke = false;
    r.position = at;
    r.pen_down = was_down;
    return true;
}

bool character_size(Reader& r, std::string_view)
{
    if (r.values.size() >= 2)
        r.character_size(r.values[0], r.values[1]);
    else
        r.character_size(default_char_width_cm, default_char_height_cm);
    return true;
}

// SR: the size in percent of P2-P1.
bool relative_character_size(Reader& r, std::string_view)
{
    const double w = r.values.size() >= 2 ? r.values[0] : 0.75, h = r.values.size() >= 2 ? r.values[1] : 1.5;
    r.character_size(w / 100 * std::fabs(r.p2.x - r.p1.x) / plotter_units_per_mm / 10,
                     h / 100 * std::fabs(r.p2.y - r.p1.y) / plotter_units_per_mm / 10);
    return true;
}

// DI run,rise (absolute) and DR (in percent of P2-P1): the base line's direction.
bool direction(Reader& r, std::string_view mnemonic)
{
    double run = 1, rise = 0;
    if (r.values.size() >= 2) {
        run = r.values[0], rise = r.values[1];
        if (mnemonic == "DR") run *= r.p2.x - r.p1.x, rise *= r.p2.y - r.p1.y;
    }
    const double length = std::hypot(run, rise);
    if (!(length > 0)) {
        r.skip(std::string(mnemonic) + " of no direction");
        return true;
    }
    r.run = run / length, r.rise = rise / length;
    return true;
}

bool slant(Reader& r, std::string_view)
{
    r.slant = r.values.empty() ? 0 : std::clamp(r.values[0], -100.0, 100.0);
    return true;
}
bool extra_space(Reader& r, std::string_view)
{
    r.extra_spacing = r.values.empty() ? 0 : std::clamp(r.values[0], -1.0, 100.0);
    r.extra_lines = r.values.size() >= 2 ? std::clamp(r.values[1], -1.0, 100.0) : 0;
    return true;
}
bool label_origin(Reader& r, std::string_view)
{
    const int origin = r.values.empty() ? 1 : int(r.values[0]);
    // PCL's LO21 (the label at the pen, as LO1) and anything else unknown: the lower left.
    r.label_origin = (origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19) ? origin : 1;
    return true;
}
bool direction_vertical(Reader& r, std::string_view)
{
    r.vertical = !r.values.empty() && int(r.values[0]) % 2 == 1;
    return true;
}

// CP spaces,lines: the pen moved by character cells, the line's start by as many lines; CP
// alone, a carriage return and line feed: to the start of the label's line, one line down.
bool character_plot(Reader& r, std::string_view)
{
    const bool cells = r.values.size() >= 2;
    const double spaces = cells ? r.values[0] : 0, lines = cells ? r.values[1] : -1;
    const double a = spaces * r.char_width * label_advance_per_width * (1 + r.extra_spacing);
    const double d = -lines * r.char_height * 2 * (1 + r.extra_lines);
    auto moved = [&](PlotterPoint p, double along) {
        return PlotterPoint{p.x + along * r.run + d * r.rise, p.y + along * r.rise - d * r.run};
    };
    const PlotterPoint start = moved(r.carriage_return_point(), 0);
    r.position = cells ? moved(r.position, a) : start;
    r.in_stroke = false;
    r.hold_line(start);
    return true;
}

bool label(Reader& r, std::string_view)
{
    size_t start = r.at;
    while (!r.at_end() && r.bytes[r.at] != r.terminator) ++r.at;
    if (r.at_end()) return r.fail("truncated: the stream ends inside the label at offset " + std::to_string(start));
    const size_t end = r.terminator_printed ? r.at + 1 : r.at;
    ++r.at;
    r.place_label(r.bytes.substr(start, end - start));
    return true;
}

// DT t[,mode]: the label terminator; DT alone (or DT;) gives back ETX. Mode 0 prints it.
bool define_terminator(Reader& r, std::string_view)
{
    if (r.at_end()) return r.fail("truncated: the stream ends inside DT");
    const char c = r.bytes[r.at];
    if (c == ';' || is_letter(c) || c == esc) {
        r.terminator = etx;
        r.terminator_printed = false;
        if (c == ';') ++r.at;
        return true;
    }
    r.terminator = c;
    ++r.at;
    r.terminator_printed = false;
    if (!r.parameters()) return false;
    if (!r.values.empty()) r.terminator_printed = r.values[0] == 0;
    return true;
}

// SM c: a symbol at each vertex, which the viewer does not draw; the character is passed over.
bool symbol_mode(Reader& r, std::string_view)
{
    if (!r.at_end() && r.bytes[r.at] != ';' && r.bytes[r.at] != esc) ++r.at;
    if (!r.at_end() && r.bytes[r.at] == ';') ++r.at;
    r.skip("SM (symbols are not drawn)");
    return true;
}

// PE: polyline encoded. Flags ':' pen, '<' pen up for the next point, '>' fractional bits,
// '=' the next point absolute, '7' seven-bit mode; numbers in base 64 (or 32), the low
// digits first, the sign in the lowest bit.
bool polyline_encoded(Reader& r, std::string_view)
{
    bool seven_bit = false, lift = false, absolute_next = false;
    int fraction_bits = 0;
    const bool was_down = r.pen_down;
    auto number = [&](double& value) {
        uint64_t magnitude = 0;
        int shift = 0;
        for (;;) {
            if (r.at_end()) return r.fail("truncated: the stream ends inside PE");
            const int c = uint8_t(r.bytes[r.at]);
            if (c == '\r' || c == '\n') {
                ++r.at;
                continue;
            }
            if (c == ';' || c == esc) return r.fail("not HP-GL/2: PE's number cut at offset " + std::to_string(r.at));
            ++r.at;
            int digit;
            bool last;
            if (seven_bit) {
                if (c < 63 || c > 126) return r.fail("not HP-GL/2: " + byte_at(r.bytes, r.at - 1) + " in PE");
                last = c >= 95;
                digit = last ? c - 95 : c - 63;
            } else {
                if (c >= 63 && c <= 126)
                    digit = c - 63, last = false;
                else if (c >= 191 && c <= 254)
                    digit = c - 191, last = true;
                else
                    return r.fail("not HP-GL/2: " + byte_at(r.bytes, r.at - 1) + " in PE");
            }
            if (shift < 60) magnitude |= uint64_t(digit) << shift;
            shift += seven_bit ? 5 : 6;
            if (last) break;
        }
        const double whole = double(magnitude >> 1);
        value = std::min((magnitude & 1) ? -whole : whole, largest_number) / double(1 << fraction_bits);
        value = std::max(value, -largest_number);
        return true;
    };
    for (;;) {
        while (!r.at_end() && is_space(r.bytes[r.at])) ++r.at;
        if (r.at_end()) return r.fail("truncated: the stream ends inside PE");
        const char c = r.bytes[r.at];
        if (c == ';') {
            ++r.at;
            break;
        }
        if (c == esc) break;
        double x, y;
        if (c == ':' || c == '>') {
            ++r.at;
            if (!number(x)) return false;
            if (c == '>')
                fraction_bits = std::clamp(int(x), 0, 26);
            else {
                r.values.assign(1, x);
                if (!select_pen(r, "SP")) return false;
            }
            continue;
        }
        if (c == '<' || c == '=' || c == '7') {
            ++r.at;
            if (c == '<') lift = true;
            if (c == '=') absolute_next = true;
            if (c == '7') seven_bit = true;
            continue;
        }
        if (!number(x) || !number(y)) return false;
        r.pen_down = !lift;
        if (!r.pen_down) r.in_stroke = false;
        r.move_to(absolute_next ? r.to_plotter(x, y) : r.relative_to_plotter(x, y));
        lift = absolute_next = false;
    }
    r.pen_down = was_down;
    if (!r.pen_down) r.in_stroke = false;
    return true;
}

struct CommandEntry {
    char mnemonic[3];
    Command run;
    bool numbers;  // its parameters are numbers, read before it runs
};

// HP-GL/2's commands and HP-GL/1's forms of them; those with nothing to draw (output,
// paper handling, font choices the stick font stands for) do nothing.
constexpr CommandEntry command_table[] = {
    {"AA", arc_absolute_or_relative, true},
    {"AC", do_nothing, true},
    {"AD", do_nothing, true},
    {"AR", arc_absolute_or_relative, true},
    {"AT", three_point_arc, true},
    {"BP", do_nothing, true},
    {"BR", bezier, true},
    {"BZ", bezier, true},
    {"CA", do_nothing, true},
    {"CI", circle, true},
    {"CO", do_nothing, true},
    {"CP", character_plot, true},
    {"CR", do_nothing, true},
    {"CS", do_nothing, true},
    {"CT", do_nothing, true},
    {"DF", default_values, true},
    {"DI", direction, true},
    {"DR", direction, true},
    {"DT", define_terminator, false},
    {"DV", direction_vertical, true},
    {"EA", rectangle, true},
    {"EC", do_nothing, true},
    {"EP", edge_polygon, true},
    {"ER", rectangle, true},
    {"ES", extra_space, true},
    {"EW", wedge, true},
    {"FP", fill_polygon, true},
    {"FT", fill_type, true},
    {"IN", initialize, true},
    {"IP", input_points, true},
    {"IR", input_relative_points, true},
    {"IW", input_window, true},
    {"LA", line_attributes, true},
    {"LB", label, false},
    {"LO", label_origin, true},
    {"LT", line_type, true},
    {"NP", number_of_pens, true},
    {"NR", do_nothing, true},
    {"OE", do_nothing, true},
    {"OI", do_nothing, true},
    {"OP", do_nothing, true},
    {"OS", do_nothing, true},
    {"PA", plot_absolute_or_relative, true},
    {"PC", pen_colour, true},
    {"PD", pen_up_or_down, true},
    {"PE", polyline_encoded, false},
    {"PG", do_nothing, true},
    {"PM", polygon_mode, true},
    {"PR", plot_absolute_or_relative, true},
    {"PS", do_nothing, true},
    {"PT", do_nothing, true},
    {"PU", pen_up_or_down, true},
    {"PW", pen_width, true},
    {"RA", rectangle, true},
    {"RO", rotate, true},
    {"RR", rectangle, true},
    {"RT", three_point_arc, true},
    {"SA", do_nothing, true},
    {"SC", scale, true},
    {"SD", do_nothing, true},
    {"SI", character_size, true},
    {"SL", slant, true},
    {"SM", symbol_mode, false},
    {"SP", select_pen, true},
    {"SR", relative_character_size, true},
    {"SS", do_nothing, true},
    {"SV", do_nothing, true},
    {"TL", tick_length, true},
    {"TR", do_nothing, true},
    {"UL", user_line_type, true},
    {"VS", velocity, true},
    {"WG", wedge, true},
    {"WU", width_unit, true},
    {"XT", tick, true},
    {"YT", tick, true},
};

// The table by mnemonic: 26 × 26 entries, null where the command is not known.
struct CommandIndex {
    const CommandEntry* entries[26 * 26] = {};
    CommandIndex()
    {
        for (const CommandEntry& entry : command_table)
            entries[(entry.mnemonic[0] - 'A') * 26 + (entry.mnemonic[1] - 'A')] = &entry;
    }
};

const CommandEntry* command_of(char first, char second)
{
    static const CommandIndex index;
    return index.entries[(first - 'A') * 26 + (second - 'A')];
}

bool run_command(Reader& r, char first, char second)
{
    r.reset_last = false;
    const CommandEntry* entry = command_of(first, second);
    if (!entry) {
        if (!r.parameters()) return false;
        r.skip(std::string{first, second});
        return true;
    }
    if (entry->numbers && !r.parameters()) return false;
    return entry->run(r, std::string_view(entry->mnemonic, 2));
}

// ESC . and a letter: the plotter's device control, which has nothing to draw; the
// parameters, where it takes any, run up to ':'.
bool device_control(Reader& r)
{
    r.at += 2;  // ESC .
    if (r.at_end()) return r.fail("truncated: the stream ends inside an escape sequence");
    ++r.at;  // its letter
    size_t look = r.at;
    while (look < r.bytes.size() && (is_digit(r.bytes[look]) || r.bytes[look] == ';' || r.bytes[look] == '.')) ++look;
    if (look < r.bytes.size() && r.bytes[look] == ':') r.at = look + 1;
    return true;
}

// ESC and what follows; in HP-GL/2 only the reset and the return to PCL.
bool escape(Reader& r, bool& hpgl)
{
    const std::string_view bytes = r.bytes;
    size_t start = r.at;
    size_t& at = r.at;
    if (at + 1 < bytes.size() && bytes[at + 1] == '.') return device_control(r);
    ++at;
    if (r.at_end()) return r.fail("truncated: the stream ends inside an escape sequence");
    if (bytes[at] == 'E') {
        ++at;
        // The reset takes the page back to portrait, for a drawing yet to come.
        if (r.drawing.strokes.empty() && r.drawing.labels.empty() && r.drawing.fills.empty())
            r.drawing.landscape_sheet = false;
        r.frame_width = r.frame_height = 0;
        r.reset_plotter();
        if (r.entered_hpgl) r.reset_last = true;
        hpgl = false;
        return true;
    }
    if (bytes[at] == '%') {
        ++at;
        if (!r.at_end() && (bytes[at] == '-' || bytes[at] == '+')) ++at;
        while (!r.at_end() && is_digit(bytes[at])) ++at;
        if (r.at_end()) return r.fail("truncated: the stream ends inside an escape sequence");
        if (bytes[at] == 'B' || bytes[at] == 'A') {
            hpgl = bytes[at] == 'B';
            if (hpgl) r.entered_hpgl = true;
            r.reset_last = false;
            ++at;
            return true;
        }
        return r.fail("not HP-GL/2: the escape sequence at offset " + std::to_string(start));
    }
    if (hpgl) return r.fail("not HP-GL/2: the escape sequence at offset " + std::to_string(start));
    // Another PCL command: a parameter character, a group character, then values each
    // ended by a letter, the last by an upper-case one. ESC &l#O sets the page's
    // orientation (1 and 3 landscape); the others have nothing to draw.
    if (bytes[at] < 0x21 || bytes[at] > 0x2F)
        return r.fail("not HP-GL/2: the escape sequence at offset " + std::to_string(start));
    const char parameter = bytes[at++];
    char group = 0;
    if (!r.at_end() && bytes[at] >= 0x60 && bytes[at] <= 0x7E) group = bytes[at++];
    bool known = true;
    for (;;) {
        const size_t value_start = at;
        while (!r.at_end() && (is_digit(bytes[at]) || bytes[at] == '.' || bytes[at] == '+' || bytes[at] == '-')) ++at;
        if (r.at_end()) return r.fail("truncated: the stream ends inside an escape sequence");
        const std::string value(bytes.substr(value_start, at - value_start));
        char c = bytes[at++];
        const char final_letter = char(c >= 0x60 ? c - 0x20 : c);
        if (parameter == '*' && group == 'c' && (final_letter == 'X' || final_letter == 'Y')) {
            // The picture frame's size in decipoints (1/720 inch), none beyond the sheet.
            const double size = std::clamp(std::atof(value.c_str()) * 1016 / 720, 0.0, area_long);
            (final_letter == 'X' ? r.frame_width : r.frame_height) = size;
        } else if (parameter == '&' && group == 'l' && final_letter == 'O') {
            const int orientation = std::atoi(value.c_str());
            r.drawing.landscape_sheet = orientation == 1 || orientation == 3;
            r.default_scaling_points();
        } else if (!(parameter == '&' && group == 'l' &&
                     (final_letter == 'H' || final_letter == 'X' || final_letter == 'A')) &&
                   !(parameter == '*' && group == 'c' &&
                     (final_letter == 'X' || final_letter == 'Y' || final_letter == 'T' || final_letter == 'K')) &&
                   !(parameter == '*' && group == 'p' && (final_letter == 'X' || final_letter == 'Y'))) {
            known = false;
        }
        if (c >= 0x40 && c <= 0x5E) break;
        if (!(c >= 0x60 && c <= 0x7E))
            return r.fail("not HP-GL/2: the escape sequence at offset " + std::to_string(start));
    }
    if (!known) r.skip("PCL command");
    return true;
}

bool read(Reader& r)
{
    const std::string_view bytes = r.bytes;
    if (bytes.empty()) return r.fail("empty: no plot stream in it");
    bool hpgl = false;
    // A plotter's device control (ESC .) before the plot belongs to no PCL job.
    size_t first = 0;
    for (;;) {
        while (first < bytes.size() && (is_space(bytes[first]) || bytes[first] == ';')) ++first;
        if (first + 1 < bytes.size() && bytes[first] == esc && bytes[first + 1] == '.') {
            r.at = first;
            if (!device_control(r)) return false;
            first = r.at;
            continue;
        }
        break;
    }
    r.began_with_pcl = first < bytes.size() && bytes[first] == esc;
    if (!r.began_with_pcl) {
        // A plain HP-GL/2 stream opens with one of the commands that begin a plot; a plotter
        // has its sheet loaded landscape, x along the long side.
        if (first + 1 >= bytes.size() || !is_letter(bytes[first]) || !is_letter(bytes[first + 1]) ||
            !opens_a_plot(std::string{upper(bytes[first]), upper(bytes[first + 1])}))
            return r.fail("not HP-GL/2: it begins with neither the PCL reset nor an HP-GL/2 command");
        hpgl = true;
        r.entered_hpgl = true;
        r.drawing.landscape_sheet = true;
    }
    r.default_scaling_points();
    r.at = first;
    while (!r.at_end()) {
        char c = bytes[r.at];
        if (c == esc) {
            if (!escape(r, hpgl)) return false;
            continue;
        }
        if (!hpgl) {
            // PCL text between the commands: only line ends and form feeds are harmless.
            if (is_space(c) || c == '\f') {
                ++r.at;
                continue;
            }
            return r.fail("not HP-GL/2: " + byte_at(bytes, r.at) + " outside HP-GL/2, in PCL text");
        }
        if (is_space(c) || c == ';') {
            ++r.at;
            continue;
        }
        if (!is_letter(c) || r.at + 1 >= bytes.size() || !is_letter(bytes[r.at + 1])) {
            if (r.at + 1 >= bytes.size() && is_letter(c)) return r.fail("truncated: the stream ends inside a command");
            return r.fail("not HP-GL/2: " + byte_at(bytes, r.at));
        }
        const char first_letter = upper(c), second_letter = upper(bytes[r.at + 1]);
        r.at += 2;
        if (!run_command(r, first_letter, second_letter)) return false;
    }
    if (!r.entered_hpgl) return r.fail("not HP-GL/2: a PCL job that never switches into HP-GL/2");
    if (r.began_with_pcl && !r.reset_last)
        return r.fail("truncated: the stream ends without the closing PCL reset (ESC E)");
    for (const auto& [what, count] : r.skipped)
        r.drawing.warnings.push_back("skipped " + std::to_string(count) + " × " + what);
    return true;
}

bool same_label_style(const PlotLabelStyle& a, const PlotLabelStyle& b)
{
    auto same = [](double x, double y) { return bits_of(x) == bits_of(y); };
    return a.pen == b.pen && same(a.width_mm, b.width_mm) && same(a.char_width, b.char_width) &&
           same(a.char_height, b.char_height) && a.rgb == b.rgb && same(a.run, b.run) && same(a.rise, b.rise) &&
           same(a.slant, b.slant) && same(a.spacing, b.spacing) && a.vertical == b.vertical;
}

}  // namespace

void add_plot_label(PlotDrawing& drawing, const PlotLabelStyle& style, PlotterPoint origin, std::string_view text)
{
    if (drawing.label_styles.empty() || !same_label_style(drawing.label_styles.back(), style))
        drawing.label_styles.push_back(style);
    drawing.labels.push_back(PlotLabel{origin, uint32_t(drawing.label_text.size()), uint32_t(text.size()),
                                       uint32_t(drawing.label_styles.size() - 1)});
    drawing.label_text.append(text);
}

bool read_plot_stream(std::string_view bytes, PlotDrawing& drawing, std::string& error)
{
    drawing = PlotDrawing{};
    if (bytes.size() > largest_plot_stream) {
        error = "larger than 4 GiB: not a plot stream";
        return false;
    }
    Reader reader(bytes, drawing, error);
    reader.polygon_budget = 8 * bytes.size() + 4096;
    reader.chord_budget = chords_per_byte * bytes.size() + 65536;
    return read(reader);
}
