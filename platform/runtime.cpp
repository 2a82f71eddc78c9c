// The run-time stop, the normal end, and the errno table of the platform's I/O.
#include "platform/runtime.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "platform/fp_traps.h"
#include "platform/record.h"

#ifdef __EMSCRIPTEN__
// WebAssembly code is not in memory: its return addresses are offsets into the program.
static uintptr_t image_start() { return 0; }
#else
// Start of the program image, provided by the linker.
extern "C" const char __executable_start;
static uintptr_t image_start() { return uintptr_t(&__executable_start); }
#endif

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

// The error numbers of the platform's I/O, in one place (docs/plot-channel.md shows the
// same table). Files and the console: below 100 the failures of opening (path, handles,
// access), 101 a full disk, 103 a handle that is not open, 150 plus a critical-error code
// for a hardware fault.
int runtime_io_error_number(int err, bool writing)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;   // path not found
    case EMFILE:
    case ENFILE:
        return 4;   // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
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

// The ports: every failure of reaching or writing a port is a device error, 150 plus the
// critical-error code. The printer driver reports an empty paper tray as ENOSPC.
int runtime_device_error_number(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return 152; // drive not ready: no such port, or nothing behind it
    case ENOSPC:
        return 159; // printer out of paper
    case EIO:
        return 160; // write fault
    default:
        return 162; // general failure
    }
}

void runtime_error(int number, const void* address)
{
    const uintptr_t offset = uintptr_t(address) - image_start();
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
