// The viewer's command line and its refusals.
#include "app/plot_view_command_line.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/system/write_all.h"
#include "platform/system/write_escaped.h"

namespace {

constexpr std::string_view program = "intersect-plot-view";
// A message line ends as the system's lines do (CR LF on Windows, as its stop messages).
#ifdef _WIN32
constexpr std::string_view line_end = "\r\n";
#else
constexpr std::string_view line_end = "\n";
#endif

int refuse(std::string_view why, std::string_view argument) { return plot_view_refuse(why, argument); }

// For a refusal that has no argument to quote; the closing hint and the status are those of the
// other form.
int refuse(std::string_view why)
{
    plot_view_say({why, " (see 'intersect-plot-view --help')"});
    return 2;
}

PlotViewFormat format_named(std::string_view name)
{
    std::string lower(name);
    // std::tolower is defined only for values of an unsigned char and EOF, so a negative char is
    // converted first.
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    if (lower == "pdf") return PlotViewFormat::pdf;
    if (lower == "svg") return PlotViewFormat::svg;
    if (lower == "png") return PlotViewFormat::png;
    return PlotViewFormat::none;
}

// The format of OUT's extension, in any case ("plot.PDF").
PlotViewFormat format_of(std::string_view name)
{
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of('/');
    // A dot before the last slash belongs to a directory: "a.d/plot" has its dot at 1 and its
    // slash at 3, so it has no extension. "plot." gives an empty extension, which format_named
    // does not know either.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return PlotViewFormat::none;
    return format_named(name.substr(dot + 1));
}

// Matches "--dpi" and "--dpi=300" but not "--dpix": the character after the name has to be "=".
bool option_is(std::string_view argument, std::string_view name)
{
    return argument == name ||
           (argument.size() > name.size() && argument.substr(0, name.size()) == name && argument[name.size()] == '=');
}

// An option's value: after "=" in the same argument, or the next argument. Null when
// there is none.
const char* option_value(std::string_view argument, size_t name_length, int argc, const char* const* argv, int& i)
{
    // option_is has matched already, so a longer argument has "=" right after the name, and the 1
    // skips it. The result points into argv and ends in a null, as strtod and strtol need.
    // "--dpi=" gives an empty string, not null.
    if (argument.size() > name_length) return argv[i] + name_length + 1;
    // Advances the caller's loop index, so the value is not read again as an argument. It is taken
    // even when it begins with "-": "--dpi --info" is refused because "--info" is no number.
    if (i + 1 < argc) return argv[++i];
    return nullptr;
}

}  // namespace

// A command line the program does not take: what is wrong, the argument in quotes, and
// where to look.
int plot_view_refuse(std::string_view why, std::string_view argument)
{
    plot_view_say({why, " '", argument, "' (see 'intersect-plot-view --help')"});
    return 2;
}

void plot_view_say(std::initializer_list<std::string_view> parts)
{
    system_write_all(2, program.data(), program.size());
    system_write_all(2, ": ", 2);
    // The parts are escaped, the line end below is not: it has to reach the terminal as a real
    // line end.
    for (const std::string_view part : parts) runtime_write_escaped(2, part);
    system_write_all(2, line_end.data(), line_end.size());
}

int plot_view_take_command_line(int argc, const char* const* argv, PlotViewCommandLine& line)
{
    // Room for PLOT and OUT; the test of count in the loop refuses a third before it could be
    // stored.
    std::string_view arguments[2];
    int count = 0;
    bool options_end = false, dpi_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" is an operand, standing for standard input or output. After "--" this is
        // false for whatever follows, so names with a leading dash get through.
        const bool option = !options_end && argument.size() > 1 && argument[0] == '-';
        if (!option) {
            if (count == 2) return refuse("unexpected third argument", argument);
            arguments[count++] = argument;
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "--help") {
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "--info") {
            line.info = true;
        } else if (option_is(argument, "--dpi")) {
            // The number passed to option_value is the length of the option's name, 5 for "--dpi",
            // and must change with the name.
            const char* value = option_value(argument, 5, argc, argv, i);
            if (!value) return refuse("missing value of option", "--dpi");
            char* end = nullptr;
            errno = 0;
            line.dpi = std::strtod(value, &end);
            // The range is tested as "not inside" so that a NaN, which strtod accepts as input, is
            // refused too: it fails both comparisons. An empty value needs its own test because
            // there *end is already the null.
            if (*value == '\0' || *end != '\0' || errno != 0 ||
                !(line.dpi >= plot_view_lowest_dpi && line.dpi <= plot_view_highest_dpi))
                return refuse("--dpi takes a number from 10 to 2400, not", value);
            dpi_given = true;
        } else if (option_is(argument, "--size")) {
            const char* value = option_value(argument, 6, argc, argv, i);
            if (!value) return refuse("missing value of option", "--size");
            char* end = nullptr;
            errno = 0;
            const long size = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || errno != 0 || size < 1 || size > plot_view_largest_size)
                return refuse("--size takes a whole number from 1 to 4096, not", value);
            // Fits an int, since the range was checked just above.
            line.size = int(size);
        } else if (option_is(argument, "--format")) {
            const char* value = option_value(argument, 8, argc, argv, i);
            if (!value) return refuse("missing value of option", "--format");
            line.format = format_named(value);
            if (line.format == PlotViewFormat::none) return refuse("--format takes pdf, svg or png, not", value);
        } else if (option_is(argument, "--paper")) {
            const char* value = option_value(argument, 7, argc, argv, i);
            if (!value) return refuse("missing value of option", "--paper");
            // An empty paper name in the result means the system's paper, so an empty value may
            // not pass as a choice.
            if (*value == '\0') return refuse("--paper takes a paper's name, not", value);
            line.paper = value;
        } else {
            return refuse("unknown option", argument);
        }
    }
    // Placed after the loop, so the arguments behind --help are still checked, and before the
    // operand counts, so no PLOT is needed.
    if (line.help || line.version) return 0;
    if (line.info) {
        if (count == 0) return refuse("--info takes a PLOT");
        if (count == 2) return refuse("--info takes one PLOT; unexpected argument", arguments[1]);
        if (dpi_given || line.format != PlotViewFormat::none)
            plot_view_say({"warning: --dpi and --format do not apply to --info; ignored"});
        line.plot = std::string(arguments[0]);
        return 0;
    }
    if (count == 0) return refuse("missing PLOT and OUT");
    if (count == 1) {
        // --format and --size make sense only for a file, so they show that OUT was left out.
        // --dpi does not count as such a sign and is kept for the window.
        if (line.format != PlotViewFormat::none || line.size) return refuse("missing OUT after", arguments[0]);
        line.window = true;
        line.plot = std::string(arguments[0]);
        return 0;
    }
    if (line.format == PlotViewFormat::none) {
        // "-" has no extension to go by, so the format has to be named.
        if (arguments[1] == "-") return refuse("an OUT of - (standard output) needs --format", "-");
        line.format = format_of(arguments[1]);
        if (line.format == PlotViewFormat::none)
            return refuse("OUT's extension is none of .pdf, .svg and .png:", arguments[1]);
    }
    if ((dpi_given || line.size) && line.format != PlotViewFormat::png)
        plot_view_say({"warning: ", dpi_given ? "--dpi" : "--size", " applies to PNG alone; ignored for ",
                       line.format == PlotViewFormat::pdf ? "PDF" : "SVG"});
    line.plot = std::string(arguments[0]);
    line.out = std::string(arguments[1]);
    return 0;
}
