// The reader of the HP-GL/2 stream: the PCL reset and the switch into HP-GL/2, IN, IP, IW,
// VS, SP, PW, PU, PD, PA, PR, SI, DT, LB and RO; any other command is skipped with its
// parameters and counted for one warning line per command.
#include "view/plot_stream.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace {

constexpr char esc = char(plot_esc);
constexpr char etx = char(plot_etx);
constexpr double largest_number = 1073741823.0;  // HP-GL/2's coordinate range, ±2^30

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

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

struct Reader {
    std::string_view bytes;
    size_t at = 0;
    PlotDrawing& drawing;
    std::string& error;

    // The plotter's state.
    int pen = 1;
    int holder = 0;  // the pen the plotter holds: none before the first SP
    bool pen_down = false;
    bool absolute = true;
    PlotterPoint position{0, 0};
    double all_widths = default_pen_width_mm;
    std::map<int, double> pen_widths;  // PW with a pen number
    double char_width = default_char_width_cm * plotter_units_per_mm * 10;
    double char_height = default_char_height_cm * plotter_units_per_mm * 10;
    char terminator = etx;
    bool in_stroke = false;  // the last stroke goes on with the next pen-down move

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

    double width_of(int p) const
    {
        auto it = pen_widths.find(p);
        return it == pen_widths.end() ? all_widths : it->second;
    }

    void reset_plotter()
    {
        pen_down = false;
        absolute = true;
        position = {0, 0};
        all_widths = default_pen_width_mm;
        pen_widths.clear();
        char_width = default_char_width_cm * plotter_units_per_mm * 10;
        char_height = default_char_height_cm * plotter_units_per_mm * 10;
        terminator = etx;
        in_stroke = false;
    }

    // The numbers after a mnemonic, up to its terminator (";", or the next command's letter,
    // an escape or the end). False on a malformed number.
    bool parameters(std::vector<double>& values)
    {
        values.clear();
        for (;;) {
            while (!at_end() && (is_space(bytes[at]) || bytes[at] == ',')) ++at;
            if (at_end() || is_letter(bytes[at]) || bytes[at] == esc) return true;
            if (bytes[at] == ';') {
                ++at;
                return true;
            }
            size_t start = at;
            if (bytes[at] == '+' || bytes[at] == '-') ++at;
            size_t digits = 0;
            while (!at_end() && is_digit(bytes[at])) ++at, ++digits;
            if (!at_end() && bytes[at] == '.') {
                ++at;
                while (!at_end() && is_digit(bytes[at])) ++at, ++digits;
            }
            if (digits == 0) return fail("not HP-GL/2: " + byte_at(bytes, start) + " is no number");
            double value = std::strtod(std::string(bytes.substr(start, at - start)).c_str(), nullptr);
            if (!(std::fabs(value) <= largest_number))
                return fail("not HP-GL/2: the number at offset " + std::to_string(start) + " is out of range");
            values.push_back(value);
        }
    }

    // A move of the pen, drawing when it is down and holds a pen.
    void move_to(PlotterPoint target)
    {
        if (pen_down && pen != 0) {
            if (!in_stroke) {
                drawing.strokes.push_back(PlotStroke{pen, width_of(pen), {position}});
                in_stroke = true;
            }
            drawing.strokes.back().points.push_back(target);
        } else {
            drawing.pen_up_travel += std::hypot(target.x - position.x, target.y - position.y);
            in_stroke = false;
        }
        position = target;
    }

    bool moves(const std::vector<double>& values, std::string_view mnemonic)
    {
        if (values.size() % 2 != 0)
            return fail("not HP-GL/2: " + std::string(mnemonic) + " with an odd number of coordinates at offset " +
                        std::to_string(at));
        for (size_t i = 0; i < values.size(); i += 2) {
            PlotterPoint target = absolute ? PlotterPoint{values[i], values[i + 1]}
                                           : PlotterPoint{position.x + values[i], position.y + values[i + 1]};
            move_to(target);
        }
        return true;
    }

    bool label()
    {
        size_t start = at;
        while (!at_end() && bytes[at] != terminator) ++at;
        if (at_end()) return fail("truncated: the stream ends inside the label at offset " + std::to_string(start));
        std::string text(bytes.substr(start, at - start));
        ++at;
        drawing.labels.push_back(PlotLabel{pen, width_of(pen), position, char_width, char_height, text});
        // The pen ends behind the last character, lifted.
        position.x += double(text.size()) * char_width * label_advance_per_width;
        in_stroke = false;
        return true;
    }

    bool command(std::string_view mnemonic)
    {
        reset_last = false;
        std::vector<double> values;
        if (mnemonic == "LB") return label();
        if (mnemonic == "DT") {
            if (at_end()) return fail("truncated: the stream ends inside DT");
            char c = bytes[at++];
            terminator = c == ';' ? etx : c;
            if (c != ';') {
                while (!at_end() && bytes[at] != ';' && !is_letter(bytes[at]) && bytes[at] != esc) ++at;
                if (!at_end() && bytes[at] == ';') ++at;
            }
            return true;
        }
        if (!parameters(values)) return false;
        if (mnemonic == "IN") {
            reset_plotter();
            drawing.rotation = 0;
        } else if (mnemonic == "IP" || mnemonic == "IW") {
            if (!values.empty()) ++skipped[std::string(mnemonic) + " with parameters"];
        } else if (mnemonic == "VS") {
            drawing.speed_given = !values.empty();
            drawing.speed = values.empty() ? 0 : values[0];
        } else if (mnemonic == "SP") {
            int next = values.empty() ? 0 : int(values[0]);
            if (next < 0) return fail("not HP-GL/2: pen " + std::to_string(next) + " at offset " + std::to_string(at));
            if (next != pen) in_stroke = false;
            if (next != 0 && next != holder) ++drawing.pen_changes;
            holder = next;
            pen = next;
        } else if (mnemonic == "PW") {
            if (values.empty()) {
                all_widths = default_pen_width_mm;
                pen_widths.clear();
            } else if (values.size() == 1) {
                all_widths = values[0];
                pen_widths.clear();
            } else {
                pen_widths[int(values[1])] = values[0];
            }
            in_stroke = false;
        } else if (mnemonic == "PU" || mnemonic == "PD") {
            pen_down = mnemonic == "PD";
            if (!pen_down) in_stroke = false;
            return moves(values, mnemonic);
        } else if (mnemonic == "PA" || mnemonic == "PR") {
            absolute = mnemonic == "PA";
            return moves(values, mnemonic);
        } else if (mnemonic == "SI") {
            if (values.size() >= 2) {
                char_width = values[0] * 10 * plotter_units_per_mm;
                char_height = values[1] * 10 * plotter_units_per_mm;
            } else {
                char_width = default_char_width_cm * 10 * plotter_units_per_mm;
                char_height = default_char_height_cm * 10 * plotter_units_per_mm;
            }
        } else if (mnemonic == "RO") {
            int angle = values.empty() ? 0 : int(values[0]);
            if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
                ++skipped["RO of an angle other than 0, 90, 180 and 270"];
            else if (!drawing.strokes.empty() || !drawing.labels.empty())
                ++skipped["RO after the drawing began"];
            else
                drawing.rotation = angle;
        } else {
            ++skipped[std::string(mnemonic)];
        }
        return true;
    }

    // ESC and what follows; in HP-GL/2 only the reset and the return to PCL.
    bool escape(bool in_hpgl, bool& hpgl)
    {
        size_t start = at;
        ++at;
        if (at_end()) return fail("truncated: the stream ends inside an escape sequence");
        if (bytes[at] == 'E') {
            ++at;
            reset_plotter();
            if (entered_hpgl) reset_last = true;
            hpgl = false;
            return true;
        }
        if (bytes[at] == '%') {
            ++at;
            if (!at_end() && (bytes[at] == '-' || bytes[at] == '+')) ++at;
            while (!at_end() && is_digit(bytes[at])) ++at;
            if (at_end()) return fail("truncated: the stream ends inside an escape sequence");
            if (bytes[at] == 'B' || bytes[at] == 'A') {
                hpgl = bytes[at] == 'B';
                if (hpgl) entered_hpgl = true;
                reset_last = false;
                ++at;
                return true;
            }
            return fail("not HP-GL/2: the escape sequence at offset " + std::to_string(start));
        }
        if (in_hpgl) return fail("not HP-GL/2: the escape sequence at offset " + std::to_string(start));
        // Another PCL command: a parameter character, a group character, then values each
        // ended by a letter, the last by an upper-case one.
        if (bytes[at] < 0x21 || bytes[at] > 0x2F)
            return fail("not HP-GL/2: the escape sequence at offset " + std::to_string(start));
        ++at;
        if (!at_end() && bytes[at] >= 0x60 && bytes[at] <= 0x7E) ++at;
        for (;;) {
            while (!at_end() && (is_digit(bytes[at]) || bytes[at] == '.' || bytes[at] == '+' || bytes[at] == '-')) ++at;
            if (at_end()) return fail("truncated: the stream ends inside an escape sequence");
            char c = bytes[at++];
            if (c >= 0x40 && c <= 0x5E) break;
            if (!(c >= 0x60 && c <= 0x7E))
                return fail("not HP-GL/2: the escape sequence at offset " + std::to_string(start));
        }
        ++skipped["PCL command"];
        return true;
    }

    bool read()
    {
        if (bytes.empty()) return fail("empty: no plot stream in it");
        bool hpgl = false;
        began_with_pcl = bytes[0] == esc;
        if (!began_with_pcl) {
            // A plain HP-GL/2 stream opens with one of the commands that begin a plot.
            size_t first = 0;
            while (first < bytes.size() && (is_space(bytes[first]) || bytes[first] == ';')) ++first;
            if (first + 1 >= bytes.size() || !is_letter(bytes[first]) || !is_letter(bytes[first + 1]) ||
                !opens_a_plot(std::string{upper(bytes[first]), upper(bytes[first + 1])}))
                return fail("not HP-GL/2: it begins with neither the PCL reset nor an HP-GL/2 command");
            hpgl = true;
            entered_hpgl = true;
        }
        while (!at_end()) {
            char c = bytes[at];
            if (c == esc) {
                if (!escape(hpgl, hpgl)) return false;
                continue;
            }
            if (!hpgl) return fail("not HP-GL/2: " + byte_at(bytes, at) + " outside HP-GL/2, in PCL text");
            if (is_space(c) || c == ';') {
                ++at;
                continue;
            }
            if (!is_letter(c) || at + 1 >= bytes.size() || !is_letter(bytes[at + 1])) {
                if (at + 1 >= bytes.size() && is_letter(c)) return fail("truncated: the stream ends inside a command");
                return fail("not HP-GL/2: " + byte_at(bytes, at));
            }
            std::string mnemonic{upper(c), upper(bytes[at + 1])};
            at += 2;
            if (!command(mnemonic)) return false;
        }
        if (!entered_hpgl) return fail("not HP-GL/2: a PCL job that never switches into HP-GL/2");
        if (began_with_pcl && !reset_last)
            return fail("truncated: the stream ends without the closing PCL reset (ESC E)");
        for (const auto& [what, count] : skipped)
            drawing.warnings.push_back("skipped " + std::to_string(count) + " × " + what);
        return true;
    }
};

}  // namespace

bool read_plot_stream(std::string_view bytes, PlotDrawing& drawing, std::string& error)
{
    drawing = PlotDrawing{};
    Reader reader(bytes, drawing, error);
    return reader.read();
}
