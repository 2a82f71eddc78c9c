#include "platform/system/device.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"

namespace {

constexpr int port_count = 7;
constexpr int port_path_size = 256;

// The ports and the nodes behind them: COM1 to COM4, then LPT1 to LPT3.
struct DevicePorts {
    char path[port_count][port_path_size];
};

DevicePorts device_ports = {
    {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/lp0", "/dev/lp1", "/dev/lp2"}};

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

// What failed on the device, for the stop `number`: "cannot ACTION NAME: reason", a port
// with the node behind it ("cannot write to COM1 (/dev/ttyS0): Input/output error").
// err is an errno value, or 0 for a write that took no byte.
int note_failure(int number, std::string_view action, const Device& dev, int err)
{
    const char* reason = err != 0 ? runtime_reason(err) : "no byte was written";
    if (dev.port >= 0)
        runtime_note_failure(number, {action, " ", dev.name, " (", device_ports.path[dev.port], "): ", reason});
    else
        runtime_note_failure(number, {action, " ", dev.name, ": ", reason});
    return number;
}

int open_file(Device& dev)
{
    const int fd = ::open(dev.name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        return note_failure(runtime_io_error_number(err, true), "cannot create", dev, err);
    }
    // A name that opens a device, a pipe or a socket gets every write at once, as a port.
    struct stat st {};
    const bool regular = fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
    dev.fd = fd;
    dev.kind = regular ? DeviceKind::file : DeviceKind::character;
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
        const int err = errno;
        result = note_failure(runtime_device_error_number(err), "cannot open", dev, err);
    } else {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            const int err = errno;
            result = note_failure(runtime_device_error_number(err), "cannot open", dev, err);
            ::close(fd);
        } else {
            dev.fd = fd;
        }
    }
    record_quoted_line("device_reach", path, record_error_tail(result).text);
    return result;
}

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

// All count bytes, as system_write_all writes them; a character device with SIGPIPE
// held off, so that a reader that went away is an error number.
int write_all(int fd, const uint8_t* bytes, size_t count, bool character)
{
    if (character) hold_pipe_signal();
    return system_write_all(fd, bytes, count);
}

// The device behind the name, without the log line: 0 or the error number.
int open_device(std::string_view name, Device& dev)
{
    dev = {-1, DeviceKind::character, -1, {}};
    const bool console = name.empty() || same_name(name, "CON");
    const std::string_view label = !console ? name : name.empty() ? "standard output" : "CON (standard output)";
    label.copy(dev.name, sizeof dev.name - 1);
    if (console) {
        dev.fd = runtime_standard_fd(STDOUT_FILENO);
        return 0;
    }
    if (same_name(name, "NUL")) {
        dev.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (dev.fd < 0) {
            const int err = errno;
            return note_failure(runtime_io_error_number(err, true), "cannot open", dev, err);
        }
        return 0;
    }
    dev.port = port_of(name);
    if (dev.port >= 0) {
        // The port by its bare name in capitals ("lpt1:" is LPT1), as the words name it.
        size_t n = 0;
        for (const char c : name) dev.name[n++] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (dev.name[n - 1] == ':') dev.name[n - 1] = '\0';
        return 0;
    }
    // The system's names end at a NUL byte: a name holding one names no path that could
    // be opened as typed.
    if (name.find('\0') != name.npos) {
        runtime_note_failure(3, {"cannot create ", dev.name, "...: the name holds a NUL byte"});
        return 3;  // path not found
    }
    return open_file(dev);
}

}  // namespace

int device_open(std::string_view name, Device& dev)
{
    const int result = open_device(name, dev);
    record_quoted_line("device_open", name, record_error_tail(result).text);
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
        if (err == system_took_nothing) {
            result = note_failure(dev.port >= 0 ? 162 : 101, "cannot write to", dev, 0);  // a file: the disk is full
        } else if (err != 0) {
            result = note_failure(dev.port >= 0 ? runtime_device_error_number(err) : runtime_io_error_number(err, true),
                                  "cannot write to", dev, err);
        }
    }
    record_format("device_write %zu%s", count, record_error_tail(result).text);
    return result;
}

int device_close(Device& dev)
{
    int result = 0;
    if (dev.fd > STDERR_FILENO && ::close(dev.fd) != 0 && errno != EINTR) {
        const int err = errno;
        result = note_failure(dev.port >= 0 ? runtime_device_error_number(err) : runtime_io_error_number(err, true),
                              "cannot close", dev, err);
    }
    dev = {-1, DeviceKind::closed, -1, {}};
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
