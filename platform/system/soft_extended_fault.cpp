/*
 * Turns a software extended-real fault into the run-time stop, which never returns.
 */
#include "platform/base/soft_extended.h"
#include "platform/system/runtime.h"

void soft_extended_fault(int number, const void* where) { runtime_error(number, where); }
