#include "platform/system/fp_traps.h"

#include <csignal>

#include "platform/system/runtime.h"

namespace {

constexpr int trapped = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

// The kernel starts the handler with a fresh floating-point state (every trap masked),
// so the stop's own formatting cannot fault again; runtime_error ends with _exit.
void on_fp_fault(int, siginfo_t* info, void*)
{
    runtime_error(fp_fault_error_number(info->si_code), info->si_addr);
}

}  // namespace

int fp_fault_error_number(int si_code)
{
    switch (si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV:
        return 200;  // division by zero
    case FPE_FLTOVF:
        return 205;  // floating-point overflow
    default:
        return 207;  // invalid floating-point operation
    }
}

void fp_traps_enable()
{
    struct sigaction action{};
    action.sa_sigaction = on_fp_fault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(trapped);
}

FpTrapsMasked::FpTrapsMasked() : enabled_(fegetexcept())
{
    fedisableexcept(trapped);
}

FpTrapsMasked::~FpTrapsMasked()
{
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(enabled_);
}
