/*
 * Switches trapping of floating-point faults on, and off per scope; nested scopes keep it off
 * until the outermost ends.
 */
#include "platform/fp_traps.h"

namespace {
constexpr int trapped = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
}

void fp_traps_enable()
{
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
