// Runs a program of the build as a child process: its arguments, what it reads on
// standard input, and what it writes to standard output and standard error and its exit
// status.
#pragma once

#include <functional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/emulator.h"

struct ProcessResult {
    int status;       // exit status; -1 when it ended by a signal
    std::string out;  // standard output
    std::string err;  // standard error, also passed on to the test's own
};

// A started child: its pid and the read ends of its standard output and error.
struct StartedProcess {
    pid_t pid;
    int out;
    int err;
};

// Forks a child whose standard input reads `input` (then end of input) and whose
// standard output and error go to pipes, and runs body in it; a body that returns ends
// the child with status 200. The input must fit a pipe (64 KiB).
inline StartedProcess start_child(const std::function<void()>& body, std::string_view input = {})
{
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {-1, -1, -1};
    if (write(in[1], input.data(), input.size()) != ssize_t(input.size())) return {-1, -1, -1};
    close(in[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (const int fd : {in[0], out[0], out[1], err[0], err[1]}) close(fd);
        body();
        _exit(200);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    return {pid, out[0], err[0]};
}

// Reads both pipes to their ends, whichever has something, so that neither fills.
inline void read_outputs(int out, int err, std::string& out_text, std::string& err_text)
{
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&out_text, &err_text};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                texts[i]->append(chunk, size_t(n));
            } else {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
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
                                    std::string_view input = {},
                                    const std::function<void()>& before_exec = {})
{
    return start_child(
        [&] {
            if (before_exec) before_exec();
            exec_program(program, args);
            _exit(127);
        },
        input);
}

// Reads the child's output to its end and waits for it.
inline ProcessResult finish_process(StartedProcess p)
{
    if (p.pid < 0) return {-2, {}, {}};
    ProcessResult result{-1, {}, {}};
    read_outputs(p.out, p.err, result.out, result.err);
    close(p.out);
    close(p.err);
    if (!result.err.empty() && write(2, result.err.data(), result.err.size()) < 0) {
        // only a copy for the reader of the test's output
    }
    int status = 0;
    waitpid(p.pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 std::string_view input = {}, const std::function<void()>& before_exec = {})
{
    return finish_process(start_process(program, args, input, before_exec));
}
