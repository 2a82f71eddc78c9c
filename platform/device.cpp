#include "platform/device.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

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

int open_error(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    default:
        return 5;
    }
}

}  // namespace

int device_open(std::string_view name, Device& dev)
{
    dev = {-1, DeviceKind::character};
    if (name.empty() || same_name(name, "CON")) {
        dev.fd = STDOUT_FILENO;
        return 0;
    }
    if (same_name(name, "NUL")) {
        dev.fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        return dev.fd < 0 ? open_error(errno) : 0;
    }
    for (std::string_view port : {"COM1", "LPT1"}) {
        if (same_name(name, port)) {
            return 0;  // reached at the first write
        }
    }
    char path[256];
    const size_t n = name.size() < sizeof path - 1 ? name.size() : sizeof path - 1;
    name.copy(path, n);
    path[n] = '\0';
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return open_error(errno);
    }
    dev = {fd, DeviceKind::file};
    return 0;
}

int device_write(Device& dev, const uint8_t* bytes, size_t count)
{
    if (dev.fd < 0) {
        return dev.kind == DeviceKind::character ? 152 : 103;
    }
    while (count > 0) {
        const ssize_t w = ::write(dev.fd, bytes, count);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return 101;
        }
        bytes += w;
        count -= size_t(w);
    }
    return 0;
}

int device_close(Device& dev)
{
    int result = 0;
    if (dev.fd > STDERR_FILENO && ::close(dev.fd) != 0) {
        result = 101;
    }
    dev = {-1, DeviceKind::closed};
    return result;
}
