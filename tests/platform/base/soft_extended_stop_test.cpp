// The stops of the software real's out-of-line cases carry the code location of the
// operation in its caller: each faulting call site has one of its own, the same every
// time, and the stop's number is the fault's. The fault routine below records the stop
// in place of the one that ends the program.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <set>

#include "platform/base/soft_extended.h"

namespace {

std::jmp_buf fault_return;
const void* fault_where;

}  // namespace

void soft_extended_fault(int number, const void* where)
{
    fault_where = where;
    std::longjmp(fault_return, number);
}

namespace {

const SoftExtended zero(0, 0, 0);
const SoftExtended one(1);
const SoftExtended largest(~uint64_t(0), 0x7FFE, 0);
const SoftExtended smallest_subnormal(1, 0, 0);
const SoftExtended infinity(uint64_t(1) << 63, 0x7FFF, 0);
const SoftExtended quiet_nan(uint64_t(3) << 62, 0x7FFF, 0);
const SoftExtended signalling_nan((uint64_t(1) << 63) | 1, 0x7FFF, 0);

// The results are kept, so that no call is a tail call (whose return address would be the
// caller's caller).
volatile uint64_t kept;
void keep(SoftExtended r) { kept = r.significand ^ r.sign_exponent; }

// One call site each; noinline, so that no two of them are merged into one.
[[gnu::noinline]] void infinity_less_infinity(SoftExtended a, SoftExtended b) { keep(a - b); }
[[gnu::noinline]] void signalling_sum(SoftExtended a, SoftExtended b) { keep(a + b); }
[[gnu::noinline]] void zero_times_infinity(SoftExtended a, SoftExtended b) { keep(a * b); }
[[gnu::noinline]] void normal_overflow(SoftExtended a, SoftExtended b) { keep(a * b); }
[[gnu::noinline]] void divide_by_zero(SoftExtended a, SoftExtended b) { keep(a / b); }
[[gnu::noinline]] void zero_by_zero(SoftExtended a, SoftExtended b) { keep(a / b); }
[[gnu::noinline]] void quotient_overflow(SoftExtended a, SoftExtended b) { keep(a / b); }
[[gnu::noinline]] void ordered_nan(SoftExtended a, SoftExtended b) { kept = a < b; }
[[gnu::noinline]] void root_of_negative(SoftExtended a, SoftExtended) { keep(soft_sqrt(a)); }
[[gnu::noinline]] void truncate_too_large(SoftExtended a, SoftExtended) { kept = uint64_t(soft_trunc_to_int32(a)); }

struct Site {
    const char* name;
    void (*call)(SoftExtended, SoftExtended);
    SoftExtended a, b;
    int number;
};

const Site sites[] = {
    {"infinity - infinity", infinity_less_infinity, infinity, infinity, 207},
    {"signalling NaN + 1", signalling_sum, signalling_nan, one, 207},
    {"0 * infinity", zero_times_infinity, zero, infinity, 207},
    {"largest * largest", normal_overflow, largest, largest, 205},
    {"1 / 0", divide_by_zero, one, zero, 200},
    {"0 / 0", zero_by_zero, zero, zero, 207},
    {"largest / smallest subnormal", quotient_overflow, largest, smallest_subnormal, 205},
    {"quiet NaN < 1", ordered_nan, quiet_nan, one, 207},
    {"sqrt(-1)", root_of_negative, -one, zero, 207},
    {"trunc(largest)", truncate_too_large, largest, zero, 207},
};

// The stop's number, and its code location in `where`; 0 when the call did not stop.
int stop_of(const Site& site, const void*& where)
{
    fault_where = nullptr;
    const int number = setjmp(fault_return);
    if (number == 0) {
        site.call(site.a, site.b);
        where = nullptr;
        return 0;
    }
    where = fault_where;
    return number;
}

TEST(SoftExtendedStop, EachCallSiteStopsWithItsNumberAtALocationOfItsOwn)
{
    std::set<const void*> locations;
    for (const Site& site : sites) {
        const void* first = nullptr;
        const void* again = nullptr;
        EXPECT_EQ(stop_of(site, first), site.number) << site.name;
        EXPECT_EQ(stop_of(site, again), site.number) << site.name;
        EXPECT_NE(first, nullptr) << site.name;
        EXPECT_EQ(first, again) << site.name << ": the same call site, the same location";
        EXPECT_TRUE(locations.insert(first).second) << site.name << ": a location another call site has";
    }
}

// The quiet cases of the same paths stop nothing.
TEST(SoftExtendedStop, QuietCasesOfTheSamePathsDoNotStop)
{
    const Site quiet[] = {
        {"infinity - 1", infinity_less_infinity, infinity, one, 0},
        {"0 * 1", zero_times_infinity, zero, one, 0},
        {"0 / 1", divide_by_zero, zero, one, 0},
        {"sqrt(0)", root_of_negative, zero, zero, 0},
        {"trunc(0)", truncate_too_large, zero, zero, 0},
    };
    for (const Site& site : quiet) {
        const void* where = nullptr;
        EXPECT_EQ(stop_of(site, where), 0) << site.name;
    }
}

}  // namespace
