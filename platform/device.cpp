#include "platform/device.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/record.h"
#include "platform/runtime.h"

namespace {

constexpr int port_count = 7;
constexpr int port_path_size = 256;

// The ports and the nodes behind them: COM1 to COM4, then LPT1 to LPT3.
struct DevicePorts {
    char path[port_count][port_path_size];
};

DevicePorts device_ports = {{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/lp0", "/dev/lp1",
                             "/dev/lp2"}};

struct PortName {
    const char* name;
    int8_t port;
};

constexpr PortName port_names[] = {{"COM1", 0}, {"COM2", 1}, {"COM3", 2}, {"COM4", 3}, {"AUX", 0},
                                   {"LPT1", 4}, {"LPT2", 5}, {"LPT3", 6}, {"PRN", 4}};

// Case-insensitive, and a trailing ":" may follow the device name.
bool same_name(std::string_view name, std::string_view device)
{
    if (!name.empty() && name.back() == ':') {
        name.remove_suffix(1);
    }
    if (name.size() != device.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
        if (c != device[i]) {
            return false;
        }
    }
    return true;
}

int8_t port_of(std::string_view name)
{
    for (const PortName& p : port_names) {
        if (same_name(name, p.name)) {
            return p.port;
        }
    }
    return -1;
}

// The end of a device call's log line: empty, or " error N" for a failure.
struct ErrorTail {
    char text[16];
};

ErrorTail error_tail(int number)
{
    ErrorTail tail{};
    if (number != 0) {
        std::snprintf(tail.text, sizeof tail.text, " error %d", number);
    }
    return tail;
}

int open_file(std::string_view name, Device& dev)
{
    char path[port_path_size];
    const size_t n = name.size() < sizeof path - 1 ? name.size() : sizeof path - 1;
    name.copy(path, n);
    path[n] = '\0';
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return runtime_io_error_number(errno, true);
    }
    // A name that opens a device, a pipe or a socket gets every write at once, as a port.
    struct stat st {};
    const bool regular = fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
    dev = {fd, regular ? DeviceKind::file : DeviceKind::character, -1};
    return 0;
}

// The first write reaches the port. The open does not wait for a carrier or a reader:
// a port with nothing behind it fails here, not in an endless wait.
int reach_port(Device& dev)
{
    const char* path = device_ports.path[dev.port];
    int result = 0;
    const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result = runtime_device_error_number(errno);
    } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            result = runtime_device_error_number(errno);
            ::close(fd);
        } else {
            dev.fd = fd;
        }
    }
    record_quoted_line("device_reach", path, error_tail(result).text);
    return result;
}

constexpr int took_nothing = -1;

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

void release_pipe_signal()
{
    if (!device_signals.pipe_held) return;
    sigaction(SIGPIPE, &device_signals.pipe_found, nullptr);
    device_signals.pipe_held = false;
}

// All count bytes, retrying interrupted and short writes and waiting while a non-blocking
// descriptor takes no more; 0, the errno, or took_nothing for a write that accepted no
// byte.
int write_all(int fd, const uint8_t* bytes, size_t count, bool character)
{
    if (character) hold_pipe_signal();
    while (count > 0) {
        const ssize_t w = ::write(fd, bytes, count);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w < 0 && errno == EAGAIN) {
            runtime_wait_ready(fd, POLLOUT);
            continue;
        }
        if (w < 0) {
            return errno;
        }
        if (w == 0) {
            return took_nothing;
        }
        bytes += w;
        count -= size_t(w);
    }
    return 0;
}

// The device behind the name, without the log line: 0 or the error number.
int open_device(std::string_view name, Device& dev)
{
    dev = {-1, DeviceKind::character, -1};
    if (name.empty() || same_name(name, "CON")) {
        dev.fd = runtime_standard_fd(STDOUT_FILENO);
        return 0;
    }
    if (same_name(name, "NUL")) {
        dev.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        return dev.fd < 0 ? runtime_io_error_number(errno, true) : 0;
    }
    dev.port = port_of(name);
    if (dev.port >= 0) {
        return 0;
    }
    // The system's names end at a NUL byte: a name holding one names no path that could
    // be opened as typed.
    if (name.find('\0') != name.npos) {
        return 3;  // path not found
    }
    return open_file(name, dev);
}

}  // namespace

int device_open(std::string_view name, Device& dev)
{
    const int result = open_device(name, dev);
    record_quoted_line("device_open", name, error_tail(result).text);
    return result;
}

int device_write(Device& dev, const uint8_t* bytes, size_t count)
{
    int result = 0;
    if (dev.kind == DeviceKind::closed) {
        result = 103;
    } else if (dev.fd < 0 && dev.port >= 0) {
        result = reach_port(dev);
    }
    if (result == 0) {
        const int err = write_all(dev.fd, bytes, count, dev.kind == DeviceKind::character);
        if (err == took_nothing) {
            result = dev.port >= 0 ? 162 : 101;  // a file that takes no more: the disk is full
        } else if (err != 0) {
            result = dev.port >= 0 ? runtime_device_error_number(err) : runtime_io_error_number(err, true);
        }
    }
    record_format("device_write %zu%s", count, error_tail(result).text);
    return result;
}

int device_close(Device& dev)
{
    int result = 0;
    if (dev.fd > STDERR_FILENO && ::close(dev.fd) != 0 && errno != EINTR) {
        result = dev.port >= 0 ? runtime_device_error_number(errno) : runtime_io_error_number(errno, true);
    }
    dev = {-1, DeviceKind::closed, -1};
    release_pipe_signal();
    return result;
}

void device_hand_over_at_signal(const Device& dev, const uint8_t* bytes, size_t count)
{
    if (dev.fd < 0 || dev.kind == DeviceKind::closed) return;
    signal(SIGPIPE, SIG_IGN);  // the program ends by its own signal, not by this one
    write_all(dev.fd, bytes, count, false);
    if (dev.fd > STDERR_FILENO) ::close(dev.fd);
}

bool device_set_port_path(std::string_view port, std::string_view path)
{
    const int8_t p = port_of(port);
    if (p < 0 || path.size() >= size_t(port_path_size)) {
        return false;
    }
    path.copy(device_ports.path[p], path.size());
    device_ports.path[p][path.size()] = '\0';
    return true;
}
