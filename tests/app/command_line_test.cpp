// The program's command line, through the whole program on the in-memory screen: the plot
// file's name as the one argument (nothing asked, the golden stream written there),
// command lines that are refused (status 2, one line on standard error, nothing opened), and
// --help and --version, which open neither graphics nor the channel.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/prompt.h"
#include "tests/support/run_process.h"

namespace {

const std::string source_dir = INTERSECT_SOURCE_DIR_PATH;
const std::string screen_harness = INTERSECT_MEMORY_PATH;
const std::string plot_harness = INTERSECT_PLOT_MEMORY_PATH;

const std::string golden_plot = read_file(source_dir + "/tests/golden/intersect-plot-o0.plt");

struct HarnessRun {
    ProcessResult result;
    std::vector<std::string> log;
};

// The harness with the key that ends the wait, `program_args` as the program's own
// command line, and `input` at the console.
HarnessRun run(const std::string& harness, const std::vector<std::string>& program_args, const std::string& input = {},
               std::vector<std::string> harness_args = {})
{
    static int n = 0;
    const std::string log = temp_path("command_line" + std::to_string(++n) + ".log");
    std::vector<std::string> args = {"--log", log, "--key", "13"};
    args.insert(args.end(), harness_args.begin(), harness_args.end());
    args.push_back("--");
    args.insert(args.end(), program_args.begin(), program_args.end());
    HarnessRun r{run_process(harness, args, input), {}};
    r.log = lines_of(read_file(log));
    return r;
}

size_t count_starting(const std::vector<std::string>& log, const std::string& head)
{
    size_t count = 0;
    for (const std::string& line : log) count += line.rfind(head, 0) == 0;
    return count;
}

// A name on the command line is the answer: no prompt text, no console read, and the
// stream goes where the prompt's answer would send it.
TEST(CommandLine, PlotFileNameIsTheAnswer)
{
    const std::string file = temp_path("argument.plt");
    const std::string port_node = temp_path("lpt1-node");
    unlink(file.c_str());
    std::ofstream(port_node, std::ios::trunc) << "";  // a port's node is never created
    const struct {
        std::string argument;
        std::vector<std::string> harness_args;
        std::string opened;  // the name the channel is opened by
        bool to_output;      // the stream on standard output
        std::string file;    // the file that holds the stream, or none
    } cases[] = {
        {file, {}, file, false, file},
        {"-", {}, "", true, ""},
        {"lpt1:", {"--port", "LPT1=" + port_node}, "lpt1:", false, port_node},
        {"NUL", {}, "NUL", false, ""},
    };
    for (const auto& c : cases) {
        const HarnessRun r = run(plot_harness, {c.argument}, "typed-ahead.plt\n", c.harness_args);
        EXPECT_EQ(r.result.status, 0) << c.argument;
        EXPECT_EQ(r.result.err, "") << c.argument;
        EXPECT_TRUE(r.result.out == (c.to_output ? golden_plot : "")) << c.argument << ": " << r.result.out;
        if (!c.file.empty()) {
            EXPECT_TRUE(read_file(c.file) == golden_plot) << c.argument;
        }
        EXPECT_EQ(count_starting(r.log, "console_"), 0u) << c.argument;
        EXPECT_EQ(count_starting(r.log, "clear_screen"), 0u) << c.argument;
        // The driver's sequence is the same: both openings, the second by the given name.
        ASSERT_GE(r.log.size(), 3u);
        EXPECT_EQ(r.log[0], "device_open \"Lpt1\"") << c.argument;
        EXPECT_EQ(r.log[1], "command_line_plot_file \"" + c.opened + "\"") << c.argument;
        EXPECT_EQ(r.log[2], "device_open \"" + c.opened + "\"") << c.argument;
        EXPECT_EQ(count_starting(r.log, "halt 0"), 1u) << c.argument;
    }
    EXPECT_EQ(read_file(temp_path("typed-ahead.plt")), "<missing>");
}

// Any other command line is refused as Linux tools refuse one: one line on standard error
// that names the argument and points at --help, status 2, and nothing opened or written
// (the call log holds the halt alone, no named file is created).
TEST(CommandLine, OtherCommandLinesAreRefused)
{
    const std::string a = temp_path("refused-a.plt");
    const std::string b = temp_path("refused-b.plt");
    const std::string too_long = temp_path(std::string(256 - temp_path("").size(), 'c'));
    ASSERT_EQ(too_long.size(), 256u);
    const struct {
        const std::string& harness;
        std::vector<std::string> args;
        std::string named;  // the argument the line names
        std::string why;
    } cases[] = {
        {screen_harness, {a}, a, "unexpected argument"},
        {screen_harness, {"-"}, "-", "unexpected argument"},
        {screen_harness, {"--help", "x"}, "x", "unexpected second argument"},
        {screen_harness, {"--bogus"}, "--bogus", "unknown option"},
        {screen_harness, {"-h"}, "-h", "unknown option"},
        {screen_harness, {"--"}, "--", "unknown option"},
        {screen_harness, {"--version", "--help"}, "--help", "unexpected second argument"},
        {plot_harness, {a, b}, b, "unexpected second argument"},
        {plot_harness, {"--bogus"}, "--bogus", "unknown option"},
        {plot_harness, {"-x"}, "-x", "unknown option"},
        {plot_harness, {a, "-x"}, "-x", "unknown option"},
        {plot_harness, {"--help", "x"}, "x", "unexpected second argument"},
        {plot_harness, {"-", "-"}, "-", "unexpected second argument"},
        {plot_harness, {too_long}, too_long, "FILE longer than 255 characters:"},
        {plot_harness, {"new\nline", "b"}, "b", "unexpected second argument"},
        {plot_harness, {"-\n"}, "-\\x0a", "unknown option"},
    };
    const std::string answered = temp_path("answered.plt");
    for (const auto& c : cases) {
        const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        for (const std::string& f : {a, b, answered, too_long}) unlink(f.c_str());
        const HarnessRun r = run(c.harness, c.args, answered + "\n");
        const std::string program = c.harness == plot_harness ? "intersect-plot" : "intersect";
        EXPECT_EQ(r.result.status, 2) << what;
        EXPECT_EQ(r.result.out, "") << what;
        EXPECT_EQ(r.result.err, program + "-memory: " + c.why + " '" + c.named + "' (see '" + program + " --help')\n")
            << what;
        EXPECT_EQ(r.log, std::vector<std::string>{"halt 2"}) << what;
        for (const std::string& f : {a, b, answered, too_long})
            EXPECT_EQ(read_file(f), "<missing>") << what << ": " << f;
    }
}

// A name of 255 characters is taken whole: the longest the plot file's name can be.
TEST(CommandLine, LongestFileNameIsTaken)
{
    const std::string name = temp_path(std::string(255 - temp_path("").size(), 'n'));
    ASSERT_EQ(name.size(), 255u);
    unlink(name.c_str());
    const HarnessRun r = run(plot_harness, {name});
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.err, "");
    EXPECT_TRUE(read_file(name) == golden_plot);
    unlink(name.c_str());
}

// --help and --version write their text and end with 0 before anything is opened: the
// call log holds the writes and the halt, nothing else.
TEST(CommandLine, HelpAndVersionOpenNothing)
{
    for (const std::string& harness : {screen_harness, plot_harness}) {
        for (const std::string option : {"--help", "--version"}) {
            const HarnessRun r = run(harness, {option});
            EXPECT_EQ(r.result.status, 0) << harness << " " << option;
            EXPECT_EQ(r.result.err, "") << option;
            ASSERT_FALSE(r.log.empty()) << option;
            EXPECT_EQ(r.log.back(), "halt 0") << option;
            EXPECT_EQ(count_starting(r.log, "console_write "), r.log.size() - 1) << option;
        }
    }
}

// A usage that cannot be written is a failed console write: the run-time stop 101 and its
// line on standard error.
TEST(CommandLine, HelpToAFullDisk)
{
    const ProcessResult r = run_process(screen_harness, {"--", "--help"}, {}, [] {
        const int fd = open("/dev/full", O_WRONLY);
        dup2(fd, 1);
    });
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.err, "intersect-memory: cannot write to standard output: No space left on device\n");
}

}  // namespace
