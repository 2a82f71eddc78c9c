// Floating-point faults of the system's own arithmetic (division by zero, overflow,
// invalid operation) trap and stop the program with a run-time error; calls into
// third-party libraries run with the traps masked, so that their faults are not ours.
#pragma once

#include <fenv.h>

// Unmasks the three traps; the flags raised so far are cleared first.
void fp_traps_enable();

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
