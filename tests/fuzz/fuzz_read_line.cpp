// The plot-file prompt's line reading: console_read_line on standard input from a pipe
// holding the input, read until the end of input. Each line is the characters up to its
// line end (LF, or CR LF), at most 255 of them; the last one ends at the end of input; no
// read fails.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "platform/screen/console.h"

namespace {

[[noreturn]] void fail(const char* why, size_t line)
{
    std::fprintf(stderr, "console_read_line, line %zu: %s\n", line, why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A pipe holds 64 KiB; the fuzz script keeps the inputs far below that.
    if (size > 32768) return -1;
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    if (write(fds[1], data, size) != ssize_t(size)) std::abort();
    close(fds[1]);
    const int saved = dup(0);
    dup2(fds[0], 0);
    close(fds[0]);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t start = 0, line = 0;
    for (;;) {
        ++line;
        const size_t end = input.find('\n', start);
        std::string_view want = input.substr(start, (end == input.npos ? size : end) - start);
        if (end != input.npos && !want.empty() && want.back() == '\r') want.remove_suffix(1);  // CR LF
        want = want.substr(0, 255);
        Text255 got;
        got.len = 77;  // whatever the reader finds is replaced
        if (console_read_line(got) != 0) fail("the read failed", line);
        if (got.view() != want) fail("wrong text", line);
        if (end == input.npos) break;
        start = end + 1;
    }
    // At the end of input every further read gives the empty line.
    Text255 after;
    if (console_read_line(after) != 0 || after.len != 0) fail("a read after the end of input", line + 1);

    dup2(saved, 0);
    close(saved);
    return 0;
}
