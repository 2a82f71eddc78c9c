// A writer's output, written as it is made: bytes gather in a fixed buffer that goes to the
// file whenever it is full, so that a picture of any size takes the buffer's memory alone.
// Without a file (fd < 0) the bytes go to a string instead (the web page's preview).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct OutBuffer {
    int fd;
    std::string* text;          // where the bytes go without a file
    int error_number;           // the first write's failure, 0 while none
    unsigned long long offset;  // bytes put so far, flushed or not
    size_t used;
    char bytes[1 << 16];
};

void out_buffer_start(int fd, std::string* text, OutBuffer& out);
void out_flush(OutBuffer& out);
void out_put(OutBuffer& out, std::string_view bytes);
inline void out_put(OutBuffer& out, char c)
{
    if (out.used == sizeof out.bytes) out_flush(out);
    out.bytes[out.used++] = c;
    ++out.offset;
}
// A number as short as it stays exact to 1/100 (of a plotter unit, a point): no trailing
// zeros, no "-0".
void out_number(OutBuffer& out, double value);
// Writes every byte to fd through system_write_all; false with errno set when a write
// fails (ENOSPC for a file that takes nothing more).
bool write_all(int fd, std::string_view bytes);
