// Runs a program of the build as a child process: its arguments, what it reads on
// standard input, and what it writes to standard output and its exit status.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/emulator.h"

struct ProcessResult {
    int status;       // exit status; -1 when it ended by a signal
    std::string out;  // standard output
};

// A started child: its pid and the read end of its standard output.
struct StartedProcess {
    pid_t pid;
    int out;
};

// Forks a child whose standard input reads `input` (then end of input) and whose
// standard output goes to a pipe, and runs body in it; a body that returns ends the
// child with status 200. The input must fit a pipe (64 KiB).
inline StartedProcess start_child(const std::function<void()>& body, std::string_view input = {})
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {-1, -1};
    if (write(in[1], input.data(), input.size()) != ssize_t(input.size())) return {-1, -1};
    close(in[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[0]);
        close(out[1]);
        body();
        _exit(200);
    }
    close(in[0]);
    close(out[1]);
    return {pid, out[0]};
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
    if (p.pid < 0) return {-2, {}};
    ProcessResult result{-1, {}};
    char chunk[4096];
    ssize_t n;
    while ((n = read(p.out, chunk, sizeof chunk)) > 0) result.out.append(chunk, size_t(n));
    close(p.out);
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
