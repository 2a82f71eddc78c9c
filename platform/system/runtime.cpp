// The run-time stop, the normal end, and the errno table of the platform's I/O.
#include "platform/system/runtime.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/system/record.h"
#include "platform/system/write_all.h"

#ifdef __EMSCRIPTEN__
// WebAssembly code is not in memory: its return addresses are offsets into the program.
static uintptr_t image_start() { return 0; }
#else
// Start of the program image, provided by the linker.
extern "C" const char __executable_start;
static uintptr_t image_start() { return uintptr_t(&__executable_start); }
#endif

namespace {

struct RuntimeState {
    bool started;
    bool closed_at_start[3];           // standard descriptors that stand on /dev/null
    void (*termination_handler)(int);  // the one runtime_catch_termination installed
    void (*break_handler)();           // the one runtime_catch_break installed
};

RuntimeState runtime;

constexpr int fixed_terminating_signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                                             SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

// Calls f for each signal of runtime_catch_termination, the real-time ones included.
template <typename F>
void for_each_terminating_signal(F f)
{
    for (const int sig : fixed_terminating_signals) f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

}  // namespace

sigset_t runtime_terminating_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for_each_terminating_signal([&](int sig) { sigaddset(&set, sig); });
    return set;
}

void runtime_start()
{
    if (runtime.started) return;
    runtime.started = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lower ones are open by now, so the open takes fd's own number.
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null < 0) continue;
        if (null != fd) {
            dup2(null, fd);
            close(null);
        }
        runtime.closed_at_start[fd] = true;
    }
    signal(SIGXFSZ, SIG_IGN);
}

int runtime_standard_fd(int fd) { return fd >= 0 && fd <= 2 && runtime.closed_at_start[fd] ? -1 : fd; }

void runtime_catch_termination(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = runtime_terminating_signal_set();
    runtime.termination_handler = handler;
    for_each_terminating_signal([&](int sig) {
        struct sigaction found {};
        if (sigaction(sig, nullptr, &found) == 0 && !(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_DFL)
            sigaction(sig, &action, nullptr);
    });
}

namespace {

void on_interrupt(int) { runtime.break_handler(); }

}  // namespace

void runtime_catch_break(void (*on_break)(), bool interrupt_calls)
{
    struct sigaction found {};
    if (sigaction(SIGINT, nullptr, &found) != 0) return;
    if (!(found.sa_flags & SA_SIGINFO) && found.sa_handler == SIG_IGN) return;
    runtime.break_handler = on_break;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = interrupt_calls ? 0 : SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

void runtime_terminating_signal(int sig)
{
    if (runtime.termination_handler)
        runtime.termination_handler(sig);
    else
        runtime_end_by_signal(sig);
}

void runtime_end_by_signal(int sig)
{
    // Only sig is unblocked: every other signal stays as the parent's mask and the
    // handler's left it, so a second signal that came meanwhile stays pending and the
    // program ends by the first one.
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    _exit(128 + sig);  // a signal whose default is not to end the program: as the shell shows it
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
    case ELOOP: return 3;  // path not found
    case EMFILE:
    case ENFILE: return 4;  // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;  // access denied
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case runtime_took_nothing: return 101;  // disk write error
    case EBADF: return 103;                 // file not open
    case ENXIO:
    case ENODEV: return 152;              // drive not ready
    default: return writing ? 160 : 161;  // device write fault, device read fault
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
    case ENODEV: return 152;  // drive not ready: no such port, or nothing behind it
    case ENOSPC: return 159;  // printer out of paper
    case EIO: return 160;     // write fault
    default: return 162;      // general failure
    }
}

namespace {

// The last failure noted, for the line on standard error.
struct FailureNote {
    int stop;
    size_t len;
    char text[512];
};

FailureNote failure_note;

// Appends text to a fixed buffer, cutting what does not fit.
void append(char* buffer, size_t capacity, size_t& len, std::string_view text)
{
    const size_t n = text.size() < capacity - len ? text.size() : capacity - len;
    if (n == 0) return;  // an empty part may have no data at all
    std::memcpy(buffer + len, text.data(), n);
    len += n;
}

// A stop's own words, where no note was made for it: the floating-point faults, found by
// the hardware, and any other run-time error by its number.
void say_stop(int stop, char* line, size_t capacity, size_t& len)
{
    switch (stop) {
    case 200: append(line, capacity, len, "division by zero"); return;
    case 205: append(line, capacity, len, "floating-point overflow"); return;
    case 207: append(line, capacity, len, "invalid floating-point operation"); return;
    case runtime_graphics_stop: append(line, capacity, len, "graphics did not start"); return;
    default: break;
    }
    char digits[3] = {char('0' + stop / 100 % 10), char('0' + stop / 10 % 10), char('0' + stop % 10)};
    append(line, capacity, len, "run-time error ");
    append(line, capacity, len, {digits, 3});
}

}  // namespace

void runtime_note_failure(int stop, std::initializer_list<std::string_view> parts)
{
    failure_note.stop = stop;
    failure_note.len = 0;
    for (const std::string_view part : parts)
        append(failure_note.text, sizeof failure_note.text, failure_note.len, part);
}

const char* runtime_reason(int err)
{
#ifdef __GLIBC__
    const char* words = strerrordesc_np(err);
#else
    // Without glibc (WebAssembly's C library) strerror's texts are fixed English ones too.
    const char* words = std::strerror(err);
#endif
    return words ? words : "Unknown error";
}

void runtime_say_failure(int stop)
{
    char line[640];
    size_t len = 0;
    append(line, sizeof line - 1, len, program_invocation_short_name);
    append(line, sizeof line - 1, len, ": ");
    if (failure_note.stop == stop && failure_note.len > 0)
        append(line, sizeof line - 1, len, {failure_note.text, failure_note.len});
    else
        say_stop(stop, line, sizeof line - 1, len);
    line[len++] = '\n';
    runtime_write_all(2, line, len);
}

void runtime_error(int number, const void* address)
{
    const uintptr_t offset = uintptr_t(address) - image_start();
    // Formatted by hand: this runs in the floating-point fault's handler too, and the C
    // library's formatting is neither async-signal-safe nor free of the program's traps.
    static const char hex[] = "0123456789ABCDEF";
    const auto n = unsigned(number);
    const auto segment = unsigned(offset >> 16 & 0xFFFF);
    const auto code = unsigned(offset & 0xFFFF);
    // "Runtime error NNN at SSSS:OOOO." CR LF; the log line reuses "NNN" and "SSSS:OOOO".
    char text[] = "Runtime error NNN at SSSS:OOOO.\r\n";
    char* const digits = text + 14;
    char* const location = text + 21;
    digits[0] = char('0' + n / 100 % 10);
    digits[1] = char('0' + n / 10 % 10);
    digits[2] = char('0' + n % 10);
    for (int i = 0; i < 4; ++i) {
        location[i] = hex[segment >> (12 - 4 * i) & 15];
        location[5 + i] = hex[code >> (12 - 4 * i) & 15];
    }
    runtime_write_all(1, text, sizeof text - 1);
    runtime_say_failure(number);
    // The log is no exit procedure of the program: it is kept complete on this stop too.
    char log_line[] = "runtime_error NNN SSSS:OOOO";
    std::memcpy(log_line + 14, digits, 3);
    std::memcpy(log_line + 18, location, 9);
    record_line(log_line);
    record_flush();
    _exit(number);
}

void runtime_halt(int status)
{
    record_format("halt %d", status);
    std::exit(status);
}
