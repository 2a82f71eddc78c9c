// The one write loop of the platform's output: the console, the plot channel's devices,
// the call log and the stop's own lines.
#include "platform/system/write_all.h"

#include <cerrno>
#include <unistd.h>

void system_wait_ready(int fd, short events)
{
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {}
}

int system_write_all(int fd, const void* data, size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                system_wait_ready(fd, POLLOUT);
                continue;
            }
            return errno;
        }
        if (n == 0) return system_took_nothing;
        p += n;
        count -= size_t(n);
    }
    return 0;
}
