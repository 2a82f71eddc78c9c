// Floating-point faults of the system's own arithmetic (division by zero, overflow,
// invalid operation) trap and stop the program with a run-time error; calls into
// third-party libraries run with the traps masked, so that their faults are not ours.
// Where the floating-point unit cannot trap (aarch64 cores and qemu-user as a rule) the
// unmasking has no effect: the system's reals are the software real there, which raises
// the same stops itself. No integer division of ours can meet a zero divisor, so the
// integer trap, which aarch64 does not have, decides nothing either.
#pragma once

#include <fenv.h>

// Installs the fault handler and unmasks the three traps; the flags raised so far are
// cleared first. A trap stops the program with runtime_error: division by zero (also an
// integer one) 200, overflow 205, invalid operation and any other fault 207, located at
// the faulting instruction. Underflow and inexact results stay masked.
void fp_traps_enable();

// The run-time error number of a SIGFPE with the given si_code.
int fp_fault_error_number(int si_code);

// Masks the traps for its lifetime, then restores them with the flags that the masked
// code raised cleared (an unmasked trap with its flag set would fire at once).
class FpTrapsMasked {
public:
    FpTrapsMasked();
    ~FpTrapsMasked();
    FpTrapsMasked(const FpTrapsMasked&) = delete;
    FpTrapsMasked& operator=(const FpTrapsMasked&) = delete;

private:
    int enabled_;
};
