// Runs a program of the build as a child process: its arguments, what it reads on
// standard input, and what it writes to standard output and its exit status.
//
// Nothing a test starts outlives it: each child leads a process group of its own, dies
// with the test process (PR_SET_PDEATHSIG, also when ctest kills the test at its time
// limit), is killed with its group when its StartedProcess goes out of scope unfinished
// (a failed assertion), and is killed at a deadline when it does not end by itself.
#pragma once

#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ProcessResult {
    int status;       // exit status; -1 when it ended by a signal, -3 when killed at the deadline
    std::string out;  // standard output
};

// The longest a child may run before it counts as hanging: well below every test's time
// limit, so that the test fails on its own with the child's output so far.
constexpr std::chrono::seconds child_deadline{30};

// In a freshly forked child: die with the parent, and lead a group of its own so that
// whatever it starts can be killed with it. False when the parent is already gone.
inline bool tie_child_to_parent(pid_t parent)
{
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    return getppid() == parent;
}

// Kills the child's whole group and reaps the child.
inline void kill_and_reap(pid_t pid, int& status)
{
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// A started child: its pid and the read end of its standard output. Killed and reaped
// when it goes out of scope before finish_process.
struct StartedProcess {
    pid_t pid = -1;
    int out = -1;

    StartedProcess() = default;
    StartedProcess(pid_t p, int o) : pid(p), out(o) {}
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    StartedProcess(StartedProcess&& other) noexcept : pid(other.pid), out(other.out) { other.pid = other.out = -1; }
    ~StartedProcess()
    {
        if (pid > 0) {
            int status = 0;
            kill_and_reap(pid, status);
        }
        if (out >= 0) close(out);
    }
};

// Forks a child whose standard input reads `input` (then end of input) and whose
// standard output goes to a pipe, and runs body in it; a body that returns ends the
// child with status 200. The input must fit a pipe (64 KiB).
inline StartedProcess start_child(const std::function<void()>& body, std::string_view input = {})
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    if (write(in[1], input.data(), input.size()) != ssize_t(input.size())) return {};
    close(in[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!tie_child_to_parent(parent)) _exit(201);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[0]);
        close(out[1]);
        body();
        _exit(200);
    }
    if (pid > 0) setpgid(pid, pid);  // also here: no kill of the group may come before it exists
    close(in[0]);
    close(out[1]);
    return {pid, out[0]};
}

// Starts the program; before_exec runs in the child just before the exec (to lower a
// limit, or to ignore a signal).
inline StartedProcess start_process(const std::string& program, const std::vector<std::string>& args,
                                    std::string_view input = {},
                                    const std::function<void()>& before_exec = {})
{
    return start_child(
        [&] {
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            if (before_exec) before_exec();
            execv(program.c_str(), argv.data());
            _exit(127);
        },
        input);
}

// Reads the child's output to its end and waits for it; a child still running at the
// deadline is killed with its group, and its status is -3.
inline ProcessResult finish_process(StartedProcess& p, std::chrono::seconds deadline = child_deadline)
{
    if (p.pid < 0) return {-2, {}};
    ProcessResult result{-1, {}};
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool late = false;
    char chunk[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd ready{p.out, POLLIN, 0};
        const int n = poll(&ready, 1, int(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) continue;  // the deadline is checked above
        const ssize_t got = read(p.out, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.out.append(chunk, size_t(got));
    }
    int status = 0;
    // The output may end before the child does (it closed standard output): the deadline holds for the wait too.
    while (!late && waitpid(p.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) late = true;
        else usleep(1000);
    }
    if (late) {
        kill_and_reap(p.pid, status);
        result.status = -3;
    } else if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    p.pid = -1;
    close(p.out);
    p.out = -1;
    return result;
}

inline ProcessResult finish_process(StartedProcess&& p, std::chrono::seconds deadline = child_deadline)
{
    return finish_process(p, deadline);
}

inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 std::string_view input = {}, const std::function<void()>& before_exec = {})
{
    return finish_process(start_process(program, args, input, before_exec));
}
