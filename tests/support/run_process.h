// Runs a program of the build as a child process: its arguments, what it reads on
// standard input, and what it writes to standard output and standard error and its exit
// status.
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

#include "tests/support/emulator.h"

struct ProcessResult {
    int status;       // exit status; -1 when it ended by a signal, -3 when killed at the deadline
    std::string out;  // standard output
    std::string err;  // standard error, also passed on to the test's own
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

// The one fork of the tests: a child tied to the test (above) runs in_child, which execs
// or ends with _exit; one that returns ends with 127. Its pid, or -1 when fork failed.
inline pid_t fork_tied_child(const std::function<void()>& in_child)
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!tie_child_to_parent(parent)) _exit(201);
        in_child();
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);  // also here: no kill of the group may come before it exists
    return pid;
}

// Kills the child's whole group and reaps the child.
inline void kill_and_reap(pid_t pid, int& status)
{
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// A started child: its pid and the read ends of its standard output and error. Killed
// and reaped when it goes out of scope before finish_process.
struct StartedProcess {
    pid_t pid = -1;
    int out = -1;
    int err = -1;

    StartedProcess() = default;
    StartedProcess(pid_t p, int o, int e) : pid(p), out(o), err(e) {}
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;
    StartedProcess(StartedProcess&& other) noexcept : pid(other.pid), out(other.out), err(other.err)
    {
        other.pid = other.out = other.err = -1;
    }
    ~StartedProcess()
    {
        if (pid > 0) {
            int status = 0;
            kill_and_reap(pid, status);
        }
        if (out >= 0) close(out);
        if (err >= 0) close(err);
    }
};

// Forks a child whose standard input reads `input` (then end of input) and whose
// standard output and error go to pipes, and runs body in it; a body that returns ends
// the child with status 200. The input must fit a pipe (64 KiB).
inline StartedProcess start_child(const std::function<void()>& body, std::string_view input = {})
{
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    if (write(in[1], input.data(), input.size()) != ssize_t(input.size())) return {};
    close(in[1]);
    const pid_t pid = fork_tied_child([&] {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (const int fd : {in[0], out[0], out[1], err[0], err[1]}) close(fd);
        body();
        _exit(200);
    });
    close(in[0]);
    close(out[1]);
    close(err[1]);
    return {pid, out[0], err[0]};
}

// Reads both pipes to their ends, whichever has something, so that neither fills; false
// when the deadline came first.
inline bool read_outputs(int out, int err, std::string& out_text, std::string& err_text,
                         std::chrono::steady_clock::time_point deadline)
{
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&out_text, &err_text};
    int open_count = 2;
    while (open_count > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        const int ready = poll(fds, 2, int(left.count()));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                texts[i]->append(chunk, size_t(n));
            } else {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    return true;
}

// Replaces the calling process by the program of the build with its arguments, through
// the emulator on a cross-build; returns only when the exec fails.
inline void exec_program(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& word : emulator_command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
}

// Starts the program; before_exec runs in the child just before the exec (to lower a
// limit, or to ignore a signal).
inline StartedProcess start_process(const std::string& program, const std::vector<std::string>& args,
                                    std::string_view input = {}, const std::function<void()>& before_exec = {})
{
    return start_child(
        [&] {
            if (before_exec) before_exec();
            exec_program(program, args);
            _exit(127);
        },
        input);
}

// Reads the child's output to its end and waits for it; a child still running at the
// deadline is killed with its group, and its status is -3.
inline ProcessResult finish_process(StartedProcess& p, std::chrono::seconds limit = child_deadline)
{
    if (p.pid < 0) return {-2, {}, {}};
    ProcessResult result{-1, {}, {}};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool late = !read_outputs(p.out, p.err, result.out, result.err, deadline);
    close(p.out);
    close(p.err);
    p.out = p.err = -1;
    if (!result.err.empty() && write(2, result.err.data(), result.err.size()) < 0) {
        // only a copy for the reader of the test's output
    }
    int status = 0;
    // The outputs may end before the child does (it closed them): the deadline holds for the wait too.
    while (!late && waitpid(p.pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            late = true;
        else
            usleep(1000);
    }
    if (late) {
        kill_and_reap(p.pid, status);
        result.status = -3;
    } else if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    p.pid = -1;
    return result;
}

inline ProcessResult finish_process(StartedProcess&& p, std::chrono::seconds limit = child_deadline)
{
    return finish_process(p, limit);
}

inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 std::string_view input = {}, const std::function<void()>& before_exec = {})
{
    return finish_process(start_process(program, args, input, before_exec));
}
