// The plot program's file prompt under a hostile console: standard output full or closed,
// end of input, standard input closed. Each ends with the outcome of the I/O test, and
// nothing hangs: every run is killed by an alarm after 20 seconds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/prompt.h"
#include "tests/support/run_process.h"

namespace {

const std::string plot_program = INTERSECT_PLOT_MEMORY_PATH;
const std::string screen_program = INTERSECT_MEMORY_PATH;

enum class In { text, closed };
enum class Out { captured, full, closed };

struct ConsoleRun {
    int status;  // exit status, or -1 when the program was killed
    std::string out;
};

ConsoleRun run(const std::string& program, In in, const std::string& input, Out out)
{
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return {-2, {}};
    if (write(to_child[1], input.data(), input.size()) != ssize_t(input.size())) return {-2, {}};
    close(to_child[1]);
    const pid_t pid = fork_tied_child([&] {
        if (in == In::text)
            dup2(to_child[0], 0);
        else
            close(0);
        switch (out) {
        case Out::captured: dup2(from_child[1], 1); break;
        case Out::full: {
            const int fd = open("/dev/full", O_WRONLY);
            dup2(fd, 1);
            close(fd);
            break;
        }
        case Out::closed: close(1); break;
        }
        close(to_child[0]);
        close(from_child[0]);
        close(from_child[1]);
        alarm(20);  // kept across exec: a hanging program is killed
        exec_program(program, {"--key", "13"});
    });
    close(to_child[0]);
    close(from_child[1]);
    ConsoleRun r{-1, read_to_end(from_child[0])};
    close(from_child[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

bool is_stop(const std::string& text, int number)
{
    char form[64];
    std::snprintf(form, sizeof form, "Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n", number);
    return std::regex_match(text, std::regex(form));
}

TEST(ConsoleFaults, FullStandardOutputStopsAtThePrompt)
{
    // The disk-full error of the first prompt line: 101, whose message cannot be written.
    const std::string path = temp_path("full.plt");
    EXPECT_EQ(run(plot_program, In::text, path + "\n", Out::full).status, 101);
    EXPECT_EQ(read_file(path), "<missing>");
    // The screen program writes nothing to the console, so a full one does not matter.
    EXPECT_EQ(run(screen_program, In::text, "", Out::full).status, 0);
}

TEST(ConsoleFaults, ClosedStandardOutputStopsAtThePrompt)
{
    const std::string path = temp_path("closed.plt");
    EXPECT_EQ(run(plot_program, In::text, path + "\n", Out::closed).status, 103);
    EXPECT_EQ(read_file(path), "<missing>");
    EXPECT_EQ(run(screen_program, In::text, "", Out::closed).status, 0);
}

TEST(ConsoleFaults, EndOfInputGivesTheNameReadSoFar)
{
    // Nothing at all: the empty name, so the command stream goes to standard output.
    const ConsoleRun empty = run(plot_program, In::text, "", Out::captured);
    EXPECT_EQ(empty.status, 0);
    ASSERT_EQ(empty.out.substr(0, plot_file_prompt.size()), plot_file_prompt);
    const std::string stream = empty.out.substr(plot_file_prompt.size());
    EXPECT_NE(stream.find("PU;PA"), std::string::npos) << stream.substr(0, 80);
    // A name without its line end: the file of that name gets the stream.
    const std::string path = temp_path("eof_name.plt");
    const ConsoleRun named = run(plot_program, In::text, path, Out::captured);
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(named.out, plot_file_prompt);
    EXPECT_EQ(read_file(path).substr(0, stream.size()), stream);
    std::remove(path.c_str());
}

TEST(ConsoleFaults, ClosedStandardInputStopsAtTheRead)
{
    const ConsoleRun r = run(plot_program, In::closed, "", Out::captured);
    EXPECT_EQ(r.status, 103);
    ASSERT_EQ(r.out.substr(0, plot_file_prompt.size()), plot_file_prompt);
    EXPECT_TRUE(is_stop(r.out.substr(plot_file_prompt.size()), 103)) << r.out.substr(plot_file_prompt.size());
    // The screen program reads no console line: it runs to its end.
    EXPECT_EQ(run(screen_program, In::closed, "", Out::captured).status, 0);
}

}  // namespace
