// The Linux process: its start, its signals, the console's break, and the errno table of
// the platform's I/O.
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
uintptr_t runtime_image_start() { return 0; }
#else
// Start of the program image, provided by the linker.
extern "C" const char __executable_start;
uintptr_t runtime_image_start() { return uintptr_t(&__executable_start); }
#endif

const char* runtime_program_name() { return program_invocation_short_name; }

namespace {

struct RuntimeState {
    bool started;
    bool closed_at_start[3];           // standard descriptors that stand on /dev/null
    void (*termination_handler)(int);  // the one runtime_catch_termination installed
    void (*break_handler)();           // the one runtime_catch_break installed
    volatile sig_atomic_t break_came;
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

void on_interrupt(int)
{
    runtime.break_came = 1;
    runtime.break_handler();
}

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

bool runtime_break_came() { return runtime.break_came != 0; }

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
    case system_took_nothing: return 101;  // disk write error
    case EBADF: return 103;                // file not open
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
