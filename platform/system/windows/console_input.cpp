// The prompt's line from standard input on Windows, whatever standard input is: the
// console gives a line a read; a file is read in big chunks and its pointer put back
// behind the line end; a pipe is looked at with PeekNamedPipe and then exactly the line is
// read; anything else (NUL, a port, a pipe that cannot be looked into) a byte at a time. Nothing after the line end is
// consumed, as on Linux.
#include "platform/system/console_input.h"

#include <windows.h>

#include <io.h>

#include "platform/system/runtime.h"

namespace {

constexpr DWORD read_chunk = 65536;

struct ReadBuffer {
    char bytes[read_chunk];
};

ReadBuffer console_read_buffer;

// The console's Ctrl+C cuts the read short (the console ends it, or the handler cancels it
// on a pipe); the handler runs on a thread of its own, so it is given a moment to say so.
bool break_came_meanwhile()
{
    for (int i = 0; i < 20 && !runtime_break_came(); ++i) Sleep(5);
    return runtime_break_came();
}

// One ReadFile: the count, 0 at the end of input or after a break, or -(error code).
long read_some(HANDLE h, char* into, DWORD count)
{
    DWORD n = 0;
    if (ReadFile(h, into, count, &n, nullptr)) {
        if (n == 0) break_came_meanwhile();
        return long(n);
    }
    const DWORD err = GetLastError();
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;
    if (err == ERROR_OPERATION_ABORTED && break_came_meanwhile()) return 0;
    return -long(err);
}

// Reads exactly count bytes that a peek has shown to be there.
int consume(HANDLE h, char* into, DWORD count)
{
    while (count > 0) {
        const long n = read_some(h, into, count);
        if (n < 0) return int(-n);
        if (n == 0) return 0;  // someone else took them: the line ends here
        into += n;
        count -= DWORD(n);
    }
    return 0;
}

// A pipe that cannot be looked into (wine's pipe from a Unix process) is read a byte at a
// time.
int read_line_from_pipe(HANDLE h, LineReader& r)
{
    char* buffer = console_read_buffer.bytes;
    bool can_peek = true;
    for (bool done = false; !done && !runtime_break_came();) {
        DWORD seen = 0;
        if (can_peek && !PeekNamedPipe(h, buffer, read_chunk, &seen, nullptr, nullptr)) {
            if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
            can_peek = false;
        }
        if (seen == 0) {
            // Nothing there yet: a read of one byte waits for the writer.
            const long n = read_some(h, buffer, 1);
            if (n <= 0) return n < 0 ? int(-n) : 0;
            take_line(r, buffer, 1, done);
            continue;
        }
        const size_t taken = take_line(r, buffer, seen, done);
        if (const int err = consume(h, buffer, DWORD(taken))) return err;
    }
    return 0;
}

}  // namespace

int runtime_read_line(int fd, Text255& line)
{
    LineReader r{line, 0, false};
    const intptr_t os_handle = fd < 0 ? -1 : _get_osfhandle(fd);
    if (os_handle == -1 || os_handle == -2) return ERROR_INVALID_HANDLE;
    const HANDLE h = reinterpret_cast<HANDLE>(os_handle);
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_PIPE) return read_line_from_pipe(h, r);
    DWORD mode = 0;
    const bool console = type == FILE_TYPE_CHAR && GetConsoleMode(h, &mode);
    const DWORD chunk = type == FILE_TYPE_DISK || console ? read_chunk : 1;
    char* buffer = console_read_buffer.bytes;
    for (bool done = false; !done;) {
        const long n = read_some(h, buffer, chunk);
        if (n < 0) return int(-n);
        if (n == 0) return 0;
        const size_t taken = take_line(r, buffer, size_t(n), done);
        if (type == FILE_TYPE_DISK && taken < size_t(n)) {
            LARGE_INTEGER back;
            back.QuadPart = LONGLONG(taken) - LONGLONG(n);
            SetFilePointerEx(h, back, nullptr, FILE_CURRENT);
        }
    }
    return 0;
}
