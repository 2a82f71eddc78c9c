// The run-time stop, the normal end, and the errno table of the platform's I/O.
#include "platform/runtime.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/fp_traps.h"
#include "platform/record.h"

// Start of the program image, provided by the linker.
extern "C" const char __executable_start;

int runtime_write_all(int fd, const void* data, size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        count -= size_t(n);
    }
    return 0;
}

// Error numbers: below 100 those of opening (path, handles, access), 101 a full disk,
// 103 a handle that is not open, 150 plus a critical-error code for device faults.
int runtime_io_error_number(int err, bool writing)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return 3;   // path not found
    case EMFILE:
    case ENFILE:
        return 4;   // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;   // access denied
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return 101; // disk write error
    case EBADF:
        return 103; // file not open
    case ENXIO:
    case ENODEV:
        return 152; // drive not ready
    default:
        return writing ? 160 : 161; // device write fault, device read fault
    }
}

void runtime_error(int number, const void* address)
{
    const uintptr_t offset = uintptr_t(address) - uintptr_t(&__executable_start);
    char text[64];
    const FpTrapsMasked masked;  // the C library's formatting
    const int n = std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", number,
                                unsigned(offset >> 16 & 0xFFFF), unsigned(offset & 0xFFFF));
    runtime_write_all(1, text, size_t(n));
    // The log is no exit procedure of the program: it is kept complete on this stop too.
    record_format("runtime_error %03d %04X:%04X", number, unsigned(offset >> 16 & 0xFFFF),
                  unsigned(offset & 0xFFFF));
    record_flush();
    _exit(number);
}

void runtime_halt(int status)
{
    record_format("halt %d", status);
    std::exit(status);
}
