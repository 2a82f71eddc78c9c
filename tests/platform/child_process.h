// Runs a piece of a test in a child process, for the operations that end the program.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

#include "tests/support/run_process.h"

// What a child wrote to standard output, and its exit status: 200 when the body
// returned, -1 when a signal ended it.
using ChildResult = ProcessResult;

// The body runs in a child process with standard input reading `input` (then end of
// input) and standard output going into ChildResult::out.
inline ChildResult run_in_child(const std::function<void()>& body, std::string_view input = {})
{
    return finish_process(start_child(body, input));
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
