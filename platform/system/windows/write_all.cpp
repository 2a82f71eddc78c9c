// The one write loop of the platform's output on Windows: WriteFile on the handle behind
// the descriptor (the console, the plot channel's devices, the call log, the stop's own
// lines).
#include "platform/system/write_all.h"

#include <windows.h>

#include <io.h>

int system_write_all(int fd, const void* data, size_t count)
{
    const intptr_t os_handle = fd < 0 ? -1 : _get_osfhandle(fd);
    if (os_handle == -1 || os_handle == -2) return ERROR_INVALID_HANDLE;
    const HANDLE h = reinterpret_cast<HANDLE>(os_handle);
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        // At most 1 MiB a call: a console takes no more at once on older systems.
        const DWORD ask = count < (DWORD(1) << 20) ? DWORD(count) : DWORD(1) << 20;
        DWORD n = 0;
        if (!WriteFile(h, p, ask, &n, nullptr)) return int(GetLastError());
        if (n == 0) return system_took_nothing;
        p += n;
        count -= n;
    }
    return 0;
}
