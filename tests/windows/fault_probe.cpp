// The floating-point stops of the Windows system room, for tests/windows/wine_test.sh:
//   fault_probe divide|overflow|invalid|sse-divide|integer|masked   the fault, after which
//       the program must have stopped; before it, "at SSSS:OOOO" of the faulting function
//       on standard error, for the stop's location to be checked against
//   fault_probe control          the x87 control word and the SSE register, as the program
//       runs with them, and 1/3 as the x87 computes it
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "platform/base/extended.h"
#include "platform/system/fp_traps.h"
#include "platform/system/runtime.h"

namespace {

volatile Extended ext_zero = 0;
volatile Extended ext_one = 1;
volatile Extended ext_big = LDBL_MAX;
volatile double double_zero = 0;
volatile int int_zero = 0;
volatile int int_seven = 7;
volatile Extended ext_result;
volatile double double_result;
volatile int int_result;

[[gnu::noinline]] void divide() { ext_result = ext_one / ext_zero; }
[[gnu::noinline]] void overflow() { ext_result = ext_big * ext_big; }
[[gnu::noinline]] void invalid() { ext_result = ext_zero / ext_zero; }
[[gnu::noinline]] void sse_divide() { double_result = 1.0 / double_zero; }
[[gnu::noinline]] void integer() { int_result = int_seven / int_zero; }

// The masked division raises nothing; once the traps are back, the next one stops.
[[gnu::noinline]] void masked()
{
    {
        const FpTrapsMasked quiet;
        ext_result = ext_one / ext_zero;
        double_result = 1.0 / double_zero;
    }
    divide();
}

void say_location(void (*f)())
{
    const uintptr_t offset = uintptr_t(f) - runtime_image_start();
    std::fprintf(stderr, "at %04X:%04X\n", unsigned(offset >> 16 & 0xFFFF), unsigned(offset & 0xFFFF));
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    runtime_start();
    if (argc != 2) return 64;
    uint16_t start_cw;
    asm volatile("fnstcw %0" : "=m"(start_cw));
    fp_traps_enable();
    const struct {
        const char* name;
        void (*fault)();
    } faults[] = {{"divide", divide},         {"overflow", overflow}, {"invalid", invalid},
                  {"sse-divide", sse_divide}, {"integer", integer},   {"masked", divide}};
    for (const auto& f : faults) {
        if (std::strcmp(argv[1], f.name) != 0) continue;
        say_location(f.fault);
        if (std::strcmp(f.name, "masked") == 0)
            masked();
        else
            f.fault();
        return 1;  // not reached: the fault stops the program
    }
    if (std::strcmp(argv[1], "control") == 0) {
        uint16_t cw;
        uint32_t csr;
        asm volatile("fnstcw %0" : "=m"(cw));
        asm volatile("stmxcsr %0" : "=m"(csr));
        volatile Extended three = 3;
        const ExtendedBits third = extended_bits(ext_one / three);
        const FpTrapsMasked quiet;
#ifdef INTERSECT_HARDWARE_EXTENDED
        const char* real = "x87";
#else
        const char* real = "software";
#endif
        std::printf("real %s start %04X x87 %04X sse %08X mantissa %d third %04X %016llX\n", real, start_cw, cw, csr,
                    LDBL_MANT_DIG, unsigned(third.exponent | (third.negative ? 0x8000 : 0)),
                    static_cast<unsigned long long>(third.significand));
        return 0;
    }
    return 64;
}
