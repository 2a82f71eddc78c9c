#include "platform/system/fp_traps.h"

#include <csignal>

#include "platform/system/runtime.h"

namespace {

constexpr int trapped = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

// Whether the parent started the program with SIGFPE ignored.
bool fp_signal_ignored_at_start;

// The kernel starts the handler with a fresh floating-point state (every trap masked),
// so the stop's own formatting cannot fault again; runtime_error ends with _exit. A
// SIGFPE that another process sent (kill, sigqueue, tgkill: si_code SI_USER or below)
// raised no instruction: it is an ordinary terminating signal, and one the parent
// ignored stays ignored.
void on_fp_fault(int sig, siginfo_t* info, void*)
{
    if (info->si_code <= 0) {
        if (!fp_signal_ignored_at_start) runtime_terminating_signal(sig);
        return;
    }
    runtime_error(fp_fault_error_number(info->si_code), info->si_addr);
}

}  // namespace

int fp_fault_error_number(int si_code)
{
    switch (si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV: return 200;  // division by zero
    case FPE_FLTOVF: return 205;  // floating-point overflow
    default: return 207;          // invalid floating-point operation
    }
}

void fp_traps_enable()
{
    struct sigaction action {};
    action.sa_sigaction = on_fp_fault;
    action.sa_flags = SA_SIGINFO;
    action.sa_mask = runtime_terminating_signal_set();
    struct sigaction found {};
    // The parent's choice, not this handler's own from an earlier call.
    if (sigaction(SIGFPE, nullptr, &found) == 0 && !(found.sa_flags & SA_SIGINFO))
        fp_signal_ignored_at_start = found.sa_handler == SIG_IGN;
    sigaction(SIGFPE, &action, nullptr);
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(trapped);
}

FpTrapsMasked::FpTrapsMasked() : enabled_(fegetexcept()) { fedisableexcept(trapped); }

FpTrapsMasked::~FpTrapsMasked()
{
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(enabled_);
}
