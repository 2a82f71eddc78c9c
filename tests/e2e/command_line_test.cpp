// The real programs' command lines, with no display: --help and --version of both, the
// plot file's name as the plot program's argument, and command lines that are refused
// with status 2.
#include <gtest/gtest.h>

#include "tests/e2e/x_session.h"
#include "tests/support/child_process.h"
#include "tests/support/prompt.h"

namespace {

const std::string intersect = INTERSECT_WINDOW_PATH;
const std::string intersect_plot = INTERSECT_PLOT_WINDOW_PATH;
const std::string version = INTERSECT_VERSION;
const std::string bgi_error = "BGI Error: Graphics not initialized (use InitGraph)\n";

// input is what the child reads as its standard input, so it carries the answer to the plot
// program's prompt.
ChildEnd run(const std::string& program, const std::vector<std::string>& args, const std::string& input = {})
{
    Child child = spawn(program, args, {}, input);
    return finish(child, Seconds(20));
}

// Keeps the newline, so a match also proves that the line ends there. In text without one, find
// gives npos, npos + 1 wraps to 0 and the result is empty.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// The first line must match exactly, the rest only by phrases. Each phrase is searched for
// literally, so rewrapping the help text with a line break inside one, such as "ends the program
// with status 0", fails the test though the words are unchanged.
TEST(ProgramCommandLine, HelpAndVersion)
{
    const struct {
        std::string program;
        std::string option;
        std::string first;
        std::vector<std::string> holds;  // what the text must tell
    } cases[] = {
        {intersect,
         "--help",
         "Usage: intersect [--help | --version]\n",
         {"any key", "ends the program with status 0", "Ctrl+C, Ctrl+Break", "\"^C\" and status 255",
          "the window's close", "graphics did not start", "101 disk", "intersect(1)", "docs/plot-channel.md", "LPT1",
          "Any other option, or a second argument, is refused", "status 2"}},
        {intersect_plot,
         "--help",
         "Usage: intersect-plot [FILE | - | --help | --version]\n",
         {"any key", "\"^C\" and status 255", "the window's close", "graphics did not start", "intersect-plot(1)",
          "docs/plot-channel.md", "asks at the console", "nothing is asked", "COM1", "LPT1", "NUL", "standard output",
          "Any other option, or a second argument, is refused", "At most 255 characters"}},
        {intersect,
         "--version",
         "intersect " + version + "\n",
         {"\nCopyright (c) 2026 The intersect authors\n", "\nLicense: MIT <https://opensource.org/licenses/MIT>\n"}},
        {intersect_plot,
         "--version",
         "intersect-plot " + version + "\n",
         {"\nCopyright (c) 2026 The intersect authors\n", "\nLicense: MIT <https://opensource.org/licenses/MIT>\n"}},
    };
    for (const auto& c : cases) {
        const std::string what = c.program.substr(c.program.rfind('/') + 1) + " " + c.option;
        const ChildEnd r = run(c.program, {c.option});
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_EQ(r.err, "") << what;
        EXPECT_EQ(first_line(r.out), c.first) << what;
        for (const std::string& text : c.holds) EXPECT_NE(r.out.find(text), std::string::npos) << what << ": " << text;
    }
}

// Without a display the plot program writes the prologue and ends with the graphics error:
// given as the argument, the name is used without a prompt.
TEST(ProgramCommandLine, PlotFileArgumentAsksNothing)
{
    const std::string answered = temp_path("answered.plt");
    // With no argument the program takes the name from its input; the file it writes is the
    // yardstick for the two runs below.
    const ChildEnd asked = run(intersect_plot, {}, answered + "\n");
    EXPECT_EQ(asked.out, plot_file_prompt + bgi_error);
    const std::string prologue = read_file(answered);
    // read_file gives "<missing>" for an absent file, which is not empty, so the size check alone
    // would not notice. Both checks are ASSERTs because the later comparisons mean nothing without
    // a prologue.
    ASSERT_NE(prologue, "<missing>");
    ASSERT_GT(prologue.size(), 0u);

    const std::string given = temp_path("given.plt");
    // The input offers a name as well; if the program still prompted, the prompt would stand in
    // front of bgi_error in out.
    const ChildEnd named = run(intersect_plot, {given}, "unread.plt\n");
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, bgi_error);
    EXPECT_EQ(named.err, asked.err);
    EXPECT_EQ(read_file(given), prologue);

    const ChildEnd output = run(intersect_plot, {"-"});
    EXPECT_EQ(output.status, 1);
    // For "-" the prologue goes to standard output, so it precedes the error text in the same
    // stream.
    EXPECT_EQ(output.out, prologue + bgi_error);
    EXPECT_EQ(read_file(temp_path("unread.plt")), "<missing>");
}

// Any other command line is refused before anything is opened: status 2, nothing on
// standard output, one line on standard error that names the argument and points at
// --help, and no file created, neither a named one nor the prompt's answer.
TEST(ProgramCommandLine, OtherCommandLinesAreRefused)
{
    const std::string answered = temp_path("refused-answer.plt");
    const std::string a = temp_path("refused-a.plt");
    const std::string b = temp_path("refused-b.plt");
    // One character above the limit of 255, directory part included: a prefix of 20 characters
    // gets 236 more. The prefix must not exceed 256, or the unsigned subtraction wraps.
    const std::string too_long = temp_path(std::string(256 - temp_path("").size(), 'c'));
    // A lone "-" is a valid file argument of the plot program, whereas "--" and "-h" count as
    // unknown options. The case of "--help" with "x" shows that a valid first option does not
    // excuse a second argument.
    const struct {
        std::string program;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {intersect, {"--bogus"}, "intersect: unknown option '--bogus' (see 'intersect --help')\n"},
        {intersect, {"-h"}, "intersect: unknown option '-h' (see 'intersect --help')\n"},
        {intersect, {a}, "intersect: unexpected argument '" + a + "' (see 'intersect --help')\n"},
        {intersect, {"--help", "x"}, "intersect: unexpected second argument 'x' (see 'intersect --help')\n"},
        {intersect_plot, {"-h"}, "intersect-plot: unknown option '-h' (see 'intersect-plot --help')\n"},
        {intersect_plot,
         {a, b},
         "intersect-plot: unexpected second argument '" + b + "' (see 'intersect-plot --help')\n"},
        {intersect_plot, {"--"}, "intersect-plot: unknown option '--' (see 'intersect-plot --help')\n"},
        {intersect_plot,
         {too_long},
         "intersect-plot: FILE longer than 255 characters: '" + too_long + "' (see 'intersect-plot --help')\n"},
    };
    for (const auto& c : cases) {
        // Removes what an earlier case or run left, which the check at the end would otherwise
        // blame on this case; unlink failing on an absent file does not matter.
        for (const std::string& f : {answered, a, b, too_long}) unlink(f.c_str());
        // Each case gets an answer on its input, so a program that went on to the prompt would
        // have a name to create, and the last check would find the file.
        const ChildEnd r = run(c.program, c.args, answered + "\n");
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_EQ(r.out, "") << c.line;
        EXPECT_EQ(r.err, c.line);
        for (const std::string& f : {answered, a, b, too_long}) EXPECT_EQ(read_file(f), "<missing>") << c.line;
    }
}

}  // namespace
