// Reading a line of standard input for the console's prompt.
#pragma once

#include <cstddef>

#include "platform/base/text.h"

// Reads one line from fd: the characters up to the line end (LF, or CR LF), of which the
// first 255 are kept and the rest dropped; the end of input ends the line too. Nothing
// after the line end is consumed, so that what follows is left to the processes that
// share standard input. A console break (runtime_catch_break) during the read ends it at
// once. 0, or the system's error code of the failed read (for runtime_io_error_number).
int runtime_read_line(int fd, Text255& line);

// The line rule of every system, for runtime_read_line.
// The line being read: what it keeps (the first 255 characters), how many it has seen,
// and whether the last one seen was a CR.
struct LineReader {
    Text255& line;
    size_t seen;
    bool after_cr;
};

// Takes the characters of chunk up to and including the first line end; returns how many
// it took, and sets done when that was the line end. CR LF ends the line as LF does.
inline size_t take_line(LineReader& r, const char* chunk, size_t count, bool& done)
{
    for (size_t i = 0; i < count; ++i) {
        const char c = chunk[i];
        if (c == '\n') {
            if (r.after_cr && r.seen <= r.line.capacity) --r.line.len;  // the CR was kept
            done = true;
            return i + 1;
        }
        if (r.line.len < r.line.capacity) r.line.chars[r.line.len++] = c;
        ++r.seen;
        r.after_cr = c == '\r';
    }
    return count;
}
