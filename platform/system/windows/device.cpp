// The Windows side of the plot channel's devices: the system's own devices COM1 to COM4,
// LPT1 to LPT3 and NUL, and files, through CreateFile and WriteFile. A handle is kept as
// a C run-time descriptor, so that the channel, the console and the log share one write
// loop.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "platform/system/device.h"
#include "platform/system/device_system.h"
#include "platform/system/write_all.h"

// The ports by the names of the system's device namespace.
DevicePorts device_ports = {
    {"\\\\.\\COM1", "\\\\.\\COM2", "\\\\.\\COM3", "\\\\.\\COM4", "\\\\.\\LPT1", "\\\\.\\LPT2", "\\\\.\\LPT3"}};

namespace {

// Opens path for writing as a descriptor, which then owns the handle.
int open_for_writing(const char* path, DWORD disposition, int& fd)
{
    fd = -1;
    const HANDLE h =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return int(GetLastError());
    fd = _open_osfhandle(intptr_t(h), _O_WRONLY | _O_BINARY);
    if (fd >= 0) return 0;
    CloseHandle(h);
    return ERROR_TOO_MANY_OPEN_FILES;
}

}  // namespace

int device_system_open_null(int& fd) { return open_for_writing("NUL", OPEN_EXISTING, fd); }

int device_system_create_file(const char* name, int& fd, bool& character)
{
    if (const int err = open_for_writing(name, CREATE_ALWAYS, fd)) return err;
    character = GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK;
    return 0;
}

// A serial port opens at once, whatever is behind it; a missing port fails here.
int device_system_open_port(const char* path, int& fd) { return open_for_writing(path, OPEN_EXISTING, fd); }

int device_system_write(int fd, const uint8_t* bytes, size_t count, bool) { return system_write_all(fd, bytes, count); }

int device_system_close(int fd)
{
    SetLastError(0);
    if (_close(fd) == 0) return 0;
    const DWORD err = GetLastError();
    return err ? int(err) : ERROR_INVALID_HANDLE;
}

void device_system_closed() {}

void device_hand_over_at_signal(const Device& dev, const uint8_t* bytes, size_t count)
{
    if (dev.fd < 0 || dev.kind == DeviceKind::closed) return;
    system_write_all(dev.fd, bytes, count);
    if (dev.fd > 2) _close(dev.fd);
}
