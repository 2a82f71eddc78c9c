// Runs a piece of a test in a child process, for the operations that end the program.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

struct ChildResult {
    int status;      // exit status; 200 when the body returned; -1 when killed by a signal
    std::string out; // everything written to standard output
};

// The body runs with standard input reading `input` (then end of input) and standard
// output going into ChildResult::out. The input must fit a pipe (64 KiB).
inline ChildResult run_in_child(const std::function<void()>& body, std::string_view input = {})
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
        body();
        _exit(200);
    }
    close(in[0]);
    close(out[1]);
    ChildResult result{-1, {}};
    char chunk[4096];
    ssize_t n;
    while ((n = read(out[0], chunk, sizeof chunk)) > 0) result.out.append(chunk, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// A file name in the test's temporary directory.
inline std::string temp_path(std::string_view name)
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/intersect_" + std::to_string(getpid()) + "_" +
           std::string(name);
}

// The whole file, or "<missing>".
inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
