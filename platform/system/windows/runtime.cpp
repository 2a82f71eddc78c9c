// The Windows process: its start, the console's control events (Ctrl+C and Ctrl-Break,
// the console closed), and the table of the Win32 error codes of the platform's I/O.
#include "platform/system/runtime.h"

#include <windows.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>

#include "platform/system/record.h"
#include "platform/system/write_all.h"

// Start of the program image, provided by the linker.
extern "C" const IMAGE_DOS_HEADER __ImageBase;

uintptr_t runtime_image_start() { return uintptr_t(&__ImageBase); }

namespace {

struct RuntimeState {
    bool started;
    bool closed_at_start[3];           // standard handles that were missing at the start
    bool handler_set;                  // the console control handler is installed
    volatile LONG interrupt_calls;     // a break cancels the main thread's read
    void (*termination_handler)(int);  // the one runtime_catch_termination installed
    void (*break_handler)();           // the one runtime_catch_break installed
    volatile LONG break_came;
    HANDLE main_thread;  // for CancelSynchronousIo, from the handler's own thread
    char program_name[MAX_PATH];
};

RuntimeState runtime;

// The console calls this on a thread of its own. Ctrl+C and Ctrl-Break are the keyboard's
// break; the window closed, the log-off and the shutdown end the program as a terminating
// signal does on Linux, the plot channel's bytes handed over.
BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!runtime.break_handler) {
            // Before the prompt, as SIGINT on Linux: the end by a terminating signal.
            if (!runtime.termination_handler) return FALSE;
            runtime.termination_handler(SIGINT);
            return TRUE;
        }
        InterlockedExchange(&runtime.break_came, 1);
        runtime.break_handler();
        if (runtime.interrupt_calls && runtime.main_thread) CancelSynchronousIo(runtime.main_thread);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (!runtime.termination_handler) return FALSE;
        runtime.termination_handler(SIGTERM);
        return TRUE;
    default: return FALSE;
    }
}

void set_console_handler()
{
    if (runtime.handler_set) return;
    runtime.handler_set = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
}

}  // namespace

const char* runtime_program_name()
{
    if (runtime.program_name[0]) return runtime.program_name;
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    const char* name = path;
    for (DWORD i = 0; i < n; ++i)
        if (path[i] == '\\' || path[i] == '/') name = path + i + 1;
    size_t len = std::strlen(name);
    if (len > 4 && _stricmp(name + len - 4, ".exe") == 0) len -= 4;
    if (n == 0 || len == 0 || len >= sizeof runtime.program_name) return "intersect";
    std::memcpy(runtime.program_name, name, len);
    runtime.program_name[len] = '\0';
    return runtime.program_name;
}

void runtime_start()
{
    if (runtime.started) return;
    runtime.started = true;
    // The program writes bytes as they are: no LF becomes CR LF on its way out.
    const DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int fd = 0; fd <= 2; ++fd) {
        const HANDLE h = GetStdHandle(std_ids[fd]);
        runtime.closed_at_start[fd] = h == nullptr || h == INVALID_HANDLE_VALUE || _get_osfhandle(fd) == -1;
        if (!runtime.closed_at_start[fd]) _setmode(fd, _O_BINARY);
    }
    // No dialog box for a fault or a missing device: the program's own stops say it.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    runtime_program_name();
}

int runtime_standard_fd(int fd) { return fd >= 0 && fd <= 2 && runtime.closed_at_start[fd] ? -1 : fd; }

void runtime_catch_break(void (*on_break)(), bool interrupt_calls)
{
    // A process started with Ctrl+C ignored (CREATE_NEW_PROCESS_GROUP) gets no CTRL_C_EVENT
    // at all: the console keeps it ignored. Ctrl-Break always comes.
    runtime.break_handler = on_break;
    InterlockedExchange(&runtime.interrupt_calls, interrupt_calls ? 1 : 0);
    if (!runtime.main_thread)
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &runtime.main_thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    set_console_handler();
}

bool runtime_break_came() { return runtime.break_came != 0; }

void runtime_catch_termination(void (*handler)(int))
{
    runtime.termination_handler = handler;
    set_console_handler();
}

void runtime_terminating_signal(int sig)
{
    if (runtime.termination_handler)
        runtime.termination_handler(sig);
    else
        runtime_end_by_signal(sig);
}

// Windows ends a console program on a control event with this status.
void runtime_end_by_signal(int) { ExitProcess(STATUS_CONTROL_C_EXIT); }

// The error numbers of the platform's I/O, from the Win32 error codes, as the Linux table
// has them from errno (docs/plot-channel.md). Files and the console: below 100 the
// failures of opening, 101 a full disk, 103 a handle that is not open, 150 plus a
// critical-error code for a hardware fault.
int runtime_io_error_number(int err, bool writing)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE: return 3;  // path not found
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return 5;  // access denied
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
    case system_took_nothing: return 101;   // disk write error
    case ERROR_INVALID_HANDLE: return 103;  // file not open
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT: return 152;      // drive not ready
    default: return writing ? 160 : 161;  // device write fault, device read fault
    }
}

// The ports: every failure of reaching or writing a port is a device error, 150 plus the
// critical-error code.
int runtime_device_error_number(int err)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT: return 152;  // drive not ready: no such port, or nothing behind it
    case ERROR_OUT_OF_PAPER: return 159;
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE: return 160;  // write fault
    default: return 162;               // general failure
    }
}

// The system's words for a Win32 error code, without the closing period and line end.
const char* runtime_reason(int err)
{
    static char words[256];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(err),
                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), words, sizeof words, nullptr);
    if (n == 0)
        n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(err), 0, words,
                           sizeof words, nullptr);
    while (n > 0 && (words[n - 1] == '\n' || words[n - 1] == '\r' || words[n - 1] == ' ' || words[n - 1] == '.')) --n;
    if (n == 0) {
        static const char hex[] = "0123456789ABCDEF";
        char unknown[] = "Win32 error 0x00000000";
        for (int i = 0; i < 8; ++i) unknown[14 + i] = hex[unsigned(err) >> (28 - 4 * i) & 15];
        std::memcpy(words, unknown, sizeof unknown);
        return words;
    }
    words[n] = '\0';
    return words;
}
