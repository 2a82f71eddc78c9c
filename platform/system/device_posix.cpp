// The Linux side of the plot channel's devices: the ports' nodes, open(2), write(2) with
// SIGPIPE held off for a character device, close(2).
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/device.h"
#include "platform/system/device_system.h"
#include "platform/system/write_all.h"

DevicePorts device_ports = {
    {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/lp0", "/dev/lp1", "/dev/lp2"}};

namespace {

// SIGPIPE is held off from the first hand-over to a character device until that device
// is closed: a reader that went away is an error number (EPIPE), not the end of the
// program. Two system calls for the channel's life, not two per hand-over; a regular file
// raises no SIGPIPE and leaves the disposition alone.
struct DeviceSignals {
    bool pipe_held;
    struct sigaction pipe_found;  // the disposition the program had, given back at the close
};

DeviceSignals device_signals;

void hold_pipe_signal()
{
    if (device_signals.pipe_held) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    device_signals.pipe_held = sigaction(SIGPIPE, &ignore, &device_signals.pipe_found) == 0;
}

}  // namespace

int device_system_open_null(int& fd)
{
    fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    return fd < 0 ? errno : 0;
}

int device_system_create_file(const char* name, int& fd, bool& character)
{
    fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat st {};
    character = fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
    return 0;
}

// Opened without waiting, then made blocking: a port with nothing behind it fails here,
// not in an endless wait.
int device_system_open_port(const char* path, int& fd)
{
    fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int err = errno;
        ::close(fd);
        fd = -1;
        return err;
    }
    return 0;
}

int device_system_write(int fd, const uint8_t* bytes, size_t count, bool character)
{
    if (character) hold_pipe_signal();
    return system_write_all(fd, bytes, count);
}

int device_system_close(int fd) { return ::close(fd) != 0 && errno != EINTR ? errno : 0; }

void device_system_closed()
{
    if (!device_signals.pipe_held) return;
    sigaction(SIGPIPE, &device_signals.pipe_found, nullptr);
    device_signals.pipe_held = false;
}

void device_hand_over_at_signal(const Device& dev, const uint8_t* bytes, size_t count)
{
    if (dev.fd < 0 || dev.kind == DeviceKind::closed) return;
    signal(SIGPIPE, SIG_IGN);  // the program ends by its own signal, not by this one
    system_write_all(dev.fd, bytes, count);
    if (dev.fd > STDERR_FILENO) ::close(dev.fd);
}
