// Floating-point faults where the machine has no traps (WebAssembly): the software
// extended real raises them itself, so there is nothing to arm or to mask, and no signal
// to turn into an error number (fp_fault_error_number is left undefined here).
#include "platform/system/fp_traps.h"

void fp_traps_enable() {}

FpTrapsMasked::FpTrapsMasked() : enabled_(0) {}

FpTrapsMasked::~FpTrapsMasked() { static_cast<void>(enabled_); }
