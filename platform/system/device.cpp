// The plot channel's devices on every system: the names, the console, NUL, the ports
// reached at the first write, and files; the failures in the system's words with their
// run-time error numbers. The system's own calls are in device_system.h.
#include "platform/system/device.h"

#include "platform/system/device_names.h"
#include "platform/system/device_system.h"
#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"

namespace {

// What failed on the device, for the stop `number`: "cannot ACTION NAME: reason", a port
// with the path behind it ("cannot write to COM1 (/dev/ttyS0): Input/output error").
// err is the system's error code, or 0 for a write that took no byte.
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
    int fd = -1;
    bool character = false;
    if (const int err = device_system_create_file(dev.name, fd, character))
        return note_failure(runtime_io_error_number(err, true), "cannot create", dev, err);
    dev.fd = fd;
    dev.kind = character ? DeviceKind::character : DeviceKind::file;
    return 0;
}

// The first write reaches the port.
int reach_port(Device& dev)
{
    const char* path = device_ports.path[dev.port];
    int fd = -1;
    const int err = device_system_open_port(path, fd);
    const int result = err ? note_failure(runtime_device_error_number(err), "cannot open", dev, err) : 0;
    if (result == 0) dev.fd = fd;
    record_quoted_line("device_reach", path, record_error_tail(result).text);
    return result;
}

// The device behind the name, without the log line: 0 or the error number.
int open_device(std::string_view name, Device& dev)
{
    dev = {-1, DeviceKind::character, -1, {}};
    const bool console = name.empty() || same_name(name, "CON");
    const std::string_view label = !console ? name : name.empty() ? "standard output" : "CON (standard output)";
    label.copy(dev.name, sizeof dev.name - 1);
    if (console) {
        dev.fd = runtime_standard_fd(1);
        return 0;
    }
    if (same_name(name, "NUL")) {
        if (const int err = device_system_open_null(dev.fd))
            return note_failure(runtime_io_error_number(err, true), "cannot open", dev, err);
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
        const int err = device_system_write(dev.fd, bytes, count, dev.kind == DeviceKind::character);
        if (err == system_took_nothing) {
            result = note_failure(dev.port >= 0 ? 162 : 101, "cannot write to", dev, 0);  // a file: the disk is full
        } else if (err != 0) {
            result = note_failure(dev.port >= 0 ? runtime_device_error_number(err) : runtime_io_error_number(err, true),
                                  "cannot write to", dev, err);
        }
    }
    record_format("device_write %u%s", unsigned(count), record_error_tail(result).text);  // at most the buffer
    return result;
}

int device_close(Device& dev)
{
    int result = 0;
    if (dev.fd > 2) {
        if (const int err = device_system_close(dev.fd))
            result = note_failure(dev.port >= 0 ? runtime_device_error_number(err) : runtime_io_error_number(err, true),
                                  "cannot close", dev, err);
    }
    dev = {-1, DeviceKind::closed, -1, {}};
    device_system_closed();
    return result;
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
