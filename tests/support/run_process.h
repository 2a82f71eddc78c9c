// Runs a program of the build as a child process: its arguments, what it reads on
// standard input, and what it writes to standard output and its exit status.
#pragma once

#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProcessResult {
    int status;       // exit status; -1 when it ended by a signal
    std::string out;  // standard output
};

inline ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                                 std::string_view input = {})
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {-2, {}};
    if (write(in[1], input.data(), input.size()) != ssize_t(input.size())) return {-2, {}};
    close(in[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    ProcessResult result{-1, {}};
    char chunk[4096];
    ssize_t n;
    while ((n = read(out[0], chunk, sizeof chunk)) > 0) result.out.append(chunk, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}
