/*
 * Stops the program with run-time error 207, located at the caller.
 */
#include "plot/convert.h"

#include "platform/system/runtime.h"

[[gnu::noinline]] void trunc_out_of_range() { runtime_error(207, RUNTIME_CALLER_ADDRESS); }
