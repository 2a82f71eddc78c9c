// Where a failure is reported from: the code location that a stop prints.
#pragma once

// The address of the call being made from the current function: the code location of a
// failure that the current function reports on its caller's behalf.
#define RUNTIME_CALLER_ADDRESS (__builtin_extract_return_addr(__builtin_return_address(0)))
