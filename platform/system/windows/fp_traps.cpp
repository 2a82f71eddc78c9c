// The floating-point traps on Windows: the x87 control word and the SSE control register
// set as Linux has them (64-bit precision, round to nearest, division by zero, overflow
// and invalid operation unmasked), and a vectored exception handler that turns the fault
// into the run-time error.
#include "platform/system/fp_traps.h"

#include <windows.h>

#include "platform/system/runtime.h"

namespace {

// x87 control word: precision control 64 bits (bits 8-9), round to nearest (bits 10-11 0),
// the six exception masks in bits 0-5 (invalid 0, denormal 1, zero divide 2, overflow 3,
// underflow 4, precision 5). 0x037F masks everything: the state of a fresh x87.
constexpr uint16_t x87_all_masked = 0x037F;
constexpr uint16_t x87_trapped = 0x0001 | 0x0004 | 0x0008;
// SSE: the masks in bits 7-12 (invalid 7, denormal 8, zero divide 9, overflow 10,
// underflow 11, precision 12), the flags in bits 0-5.
constexpr uint32_t sse_all_masked = 0x1F80;
constexpr uint32_t sse_trapped = 0x0080 | 0x0200 | 0x0400;
constexpr uint32_t sse_flags = 0x003F;

uint16_t x87_control()
{
    uint16_t cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void x87_set_control(uint16_t cw)
{
    asm volatile("fnclex");  // a pending exception would fire at the next x87 instruction
    asm volatile("fldcw %0" : : "m"(cw));
}

uint32_t sse_control()
{
    uint32_t csr;
    asm volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}

void sse_set_control(uint32_t csr) { asm volatile("ldmxcsr %0" : : "m"(csr)); }

// The flags, not the masks, decide: SSE reports several at once as one code.
int sse_error_number(uint32_t csr)
{
    if (csr & 0x0004) return 200;
    if (csr & 0x0008) return 205;
    return 207;
}

// The first handler asked. A floating-point fault (or an integer division by zero) is the
// program's run-time error, located at the faulting instruction; anything else goes on to
// the next handler. The stop's own work uses no floating point, and everything is masked
// first, so that nothing in it can fault again.
LONG CALLBACK on_fault(EXCEPTION_POINTERS* info)
{
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    int number = 0;
    switch (code) {
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_DIVIDE_BY_ZERO: number = 200; break;
    case EXCEPTION_FLT_OVERFLOW: number = 205; break;
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT: number = 207; break;
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS: number = sse_error_number(info->ContextRecord->MxCsr); break;
    default: return EXCEPTION_CONTINUE_SEARCH;
    }
    x87_set_control(x87_all_masked);
    sse_set_control(sse_all_masked);
    runtime_error(number, info->ExceptionRecord->ExceptionAddress);
}

PVOID fault_handler;

}  // namespace

int fp_fault_error_number(int code)
{
    switch (DWORD(code)) {
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return 200;
    case EXCEPTION_FLT_OVERFLOW: return 205;
    default: return 207;
    }
}

void fp_traps_enable()
{
    if (!fault_handler) fault_handler = AddVectoredExceptionHandler(1, on_fault);
    x87_set_control(x87_all_masked & ~x87_trapped);
    sse_set_control(sse_all_masked & ~sse_trapped);
}

// enabled_ holds the unmasked traps of both units: the x87's in its low byte, the SSE
// register's masks shifted down by 7 in the next.
FpTrapsMasked::FpTrapsMasked() : enabled_(int(~x87_control() & 0x3F) | int(~sse_control() >> 7 & 0x3F) << 8)
{
    x87_set_control(uint16_t(x87_control() | 0x3F));
    sse_set_control(sse_control() | sse_all_masked);
}

FpTrapsMasked::~FpTrapsMasked()
{
    x87_set_control(uint16_t((x87_control() | 0x3F) & ~(enabled_ & 0x3F)));
    sse_set_control(((sse_control() & ~sse_flags) | sse_all_masked) & ~uint32_t((enabled_ >> 8 & 0x3F) << 7));
}
