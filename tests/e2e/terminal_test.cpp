// The plot program on a terminal of its own (a pty that is its controlling terminal, the
// program in its foreground), without a display: the terminal's Ctrl+C at the prompt is
// the keyboard's break, as in the final wait; a SIGINT the parent ignores stays ignored.
#include <gtest/gtest.h>

#include <pty.h>

#include "tests/e2e/x_session.h"
#include "tests/support/files.h"

namespace {

const std::string intersect_plot = INTERSECT_PLOT_WINDOW_PATH;
// The plot program on the backend to copy: the break is the screen core's, so a backend
// written from the contract gets it without a line of its own.
const std::string intersect_plot_stub = INTERSECT_PLOT_STUB_PATH;

struct TerminalRun {
    int status = -1;  // exit status; -1 when a signal ended it, -2 at the deadline
    int signal = 0;
    std::string out;  // what the terminal showed, the echo of what was typed included
};

// Reads what the terminal shows until it holds `text` or the program has closed it.
bool read_until(int master, std::string& shown, const std::string& text, Seconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (shown.find(text) == std::string::npos) {
        if (Clock::now() > deadline) return false;
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        char chunk[4096];
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n <= 0) return false;  // EIO: the program is gone
        shown.append(chunk, size_t(n));
    }
    return true;
}

// Starts the plot program on a new terminal, waits for its prompt, types Ctrl+C, and
// after a pause what `then` holds; then waits for its end.
TerminalRun ctrl_c_at_the_prompt(bool parent_ignores_sigint, const std::string& then,
                                 const std::string& program = intersect_plot)
{
    TerminalRun run;
    int master = -1;
    const pid_t parent = getpid();
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(201);
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (parent_ignores_sigint) signal(SIGINT, SIG_IGN);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Child child(pid, -1);  // killed and reaped if the test leaves early
    // The prompt's last line, then the program waiting in its read.
    const bool prompted = read_until(master, run.out, " z.B.: A:\\logar1.dat:   ", Seconds(20));
    const std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
    const auto deadline = Clock::now() + Seconds(10);
    while (prompted && Clock::now() < deadline) {
        const std::string stat = read_file(stat_path);
        const size_t close_paren = stat.rfind(')');
        if (close_paren != std::string::npos && stat.compare(close_paren + 2, 1, "S") == 0) break;
        usleep(2000);
    }
    if (prompted && write(master, "\x03", 1) == 1) {
        usleep(300000);
        if (!then.empty() && write(master, then.data(), then.size()) != ssize_t(then.size())) {
            // a short write shows as a wrong result
        }
        read_until(master, run.out, "\x01never shown", Seconds(20));
    }
    close(master);
    int status = 0;
    const auto end = Clock::now() + Seconds(20);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < end) usleep(2000);
    if (done == pid) {
        child.forget();
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    } else {
        run.status = -2;
    }
    return run;
}

// Ctrl+C at the prompt: «^C», a line end and status 255, as in the final wait, not the
// end by SIGINT (130 in the shell). The terminal echoes its own "^C" before the program's.
TEST(TerminalInterrupt, CtrlCAtThePromptIsTheBreak)
{
    const TerminalRun r = ctrl_c_at_the_prompt(false, "");
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 255);
    const std::string after = r.out.substr(std::min(r.out.size(), r.out.find(":   ") + 4));
    EXPECT_EQ(after, "^C^C\r\n");
}

TEST(TerminalInterrupt, CtrlCAtThePromptIsTheBreakOnTheBackendToCopy)
{
    const TerminalRun r = ctrl_c_at_the_prompt(false, "", intersect_plot_stub);
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 255);
    const std::string after = r.out.substr(std::min(r.out.size(), r.out.find(":   ") + 4));
    EXPECT_EQ(after, "^C^C\r\n");
}

// Started with SIGINT ignored (`cmd &` in a script): Ctrl+C at the prompt does nothing, the
// answer typed after it is taken, and the program goes on to the graphics error.
TEST(TerminalInterrupt, IgnoredSigintStaysIgnoredAtThePrompt)
{
    const std::string plot = temp_path("terminal-ignored.plt");
    unlink(plot.c_str());
    const TerminalRun r = ctrl_c_at_the_prompt(true, plot + "\n");
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find("^C\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("BGI Error: Graphics not initialized (use InitGraph)"), std::string::npos) << r.out;
    EXPECT_GT(read_file(plot).size(), 0u);
    EXPECT_NE(read_file(plot), "<missing>");
}

}  // namespace
