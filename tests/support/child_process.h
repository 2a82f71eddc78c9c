// Runs a piece of a test in a child process, for the operations that end the program.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "tests/support/files.h"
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
