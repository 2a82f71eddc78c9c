// The real programs' command lines, with no display: --help and --version of both, the
// plot file's name as the plot program's argument, and command lines that are ignored,
// which run exactly as without arguments.
#include <gtest/gtest.h>

#include "tests/e2e/x_session.h"
#include "tests/support/child_process.h"
#include "tests/support/prompt.h"

namespace {

const std::string intersect = INTERSECT_WINDOW_PATH;
const std::string intersect_plot = INTERSECT_PLOT_WINDOW_PATH;
const std::string version = INTERSECT_VERSION;
const std::string bgi_error = "BGI Error: Graphics not initialized (use InitGraph)\n";

ChildEnd run(const std::string& program, const std::vector<std::string>& args, const std::string& input = {})
{
    Child child = spawn(program, args, {}, input);
    return finish(child, Seconds(20));
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

TEST(ProgramCommandLine, HelpAndVersion)
{
    const struct {
        std::string program;
        std::string option;
        std::string first;
        std::vector<std::string> holds;  // what the text must tell
    } cases[] = {
        {intersect, "--help", "Usage: intersect [--help | --version]\n",
         {"any key", "ends the program with status 0", "Ctrl+C, Ctrl+Break", "\"^C\" and status 255",
          "the window's close", "graphics did not start", "101 disk", "intersect(1)", "docs/plot-channel.md",
          "LPT1", "Any other command line is ignored"}},
        {intersect_plot, "--help", "Usage: intersect-plot [FILE | - | --help | --version]\n",
         {"any key", "\"^C\" and status 255", "the window's close", "graphics did not start", "intersect-plot(1)",
          "docs/plot-channel.md", "asks at the console", "nothing is asked", "COM1", "LPT1", "NUL",
          "standard output", "Any other command line is ignored"}},
        {intersect, "--version", "intersect " + version + "\n",
         {"\nCopyright (c) 2026 The intersect authors\n", "\nLicense: MIT <https://opensource.org/licenses/MIT>\n"}},
        {intersect_plot, "--version", "intersect-plot " + version + "\n",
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
    const ChildEnd asked = run(intersect_plot, {}, answered + "\n");
    EXPECT_EQ(asked.out, plot_file_prompt + bgi_error);
    const std::string prologue = read_file(answered);
    ASSERT_NE(prologue, "<missing>");
    ASSERT_GT(prologue.size(), 0u);

    const std::string given = temp_path("given.plt");
    const ChildEnd named = run(intersect_plot, {given}, "unread.plt\n");
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, bgi_error);
    EXPECT_EQ(named.err, asked.err);
    EXPECT_EQ(read_file(given), prologue);

    const ChildEnd output = run(intersect_plot, {"-"});
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.out, prologue + bgi_error);
    EXPECT_EQ(read_file(temp_path("unread.plt")), "<missing>");
}

// Any other command line: the same output, status, words and plot as without arguments.
TEST(ProgramCommandLine, OtherCommandLinesRunAsWithout)
{
    const std::string answered = temp_path("ignored.plt");
    const struct {
        std::string program;
        std::vector<std::vector<std::string>> command_lines;
    } cases[] = {
        {intersect, {{"plot.plt"}, {"-"}, {"COM1"}, {"--help", "x"}, {"--bogus"}, {"-h"}}},
        {intersect_plot, {{"a.plt", "b.plt"}, {"--bogus"}, {"--"}, {"--version", "--help"}, {"-", "-"}}},
    };
    for (const auto& c : cases) {
        unlink(answered.c_str());
        const ChildEnd plain = run(c.program, {}, answered + "\n");
        EXPECT_EQ(plain.status, 1);
        const std::string plot = read_file(answered);
        for (const auto& args : c.command_lines) {
            unlink(answered.c_str());
            const ChildEnd r = run(c.program, args, answered + "\n");
            EXPECT_EQ(r.status, plain.status) << args[0];
            EXPECT_EQ(r.out, plain.out) << args[0];
            EXPECT_EQ(r.err, plain.err) << args[0];
            EXPECT_EQ(read_file(answered), plot) << args[0];
        }
    }
}

}  // namespace
