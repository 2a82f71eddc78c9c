// Each operation of the software 80-bit real beside the x87's, on blocks of independent
// operands (throughput): normal operands near 1, as the drawing meets them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>

#include "platform/base/soft_extended.h"
#include "platform/system/fp_traps.h"

namespace {

constexpr int block = 1024;

// The soft arrays hold the hard arrays' values converted, index by index, so both benchmarks work
// on the same numbers.
struct Operands {
    long double hard_a[block], hard_b[block];
    SoftExtended soft_a[block], soft_b[block];
    int32_t ints[block];
};

const Operands& operands()
{
    // Built on the first call and shared afterwards; the fixed seed gives the same operands in
    // every run of the program.
    static Operands o = [] {
        Operands r{};
        std::mt19937_64 rng(20261223);
        std::uniform_real_distribution<double> u(-1000.0, 1000.0);
        for (int i = 0; i < block; ++i) {
            // The generator yields doubles; dividing as long double fills significand bits a
            // double lacks. The quotients stay within about 333.3 in magnitude here and 142.9 for
            // hard_b, with either sign.
            r.hard_a[i] = static_cast<long double>(u(rng)) / 3.0L;
            r.hard_b[i] = static_cast<long double>(u(rng)) / 7.0L;
            r.soft_a[i] = SoftExtended(r.hard_a[i]);
            r.soft_b[i] = SoftExtended(r.hard_b[i]);
            // Keeps the low 32 bits of the draw, so negative integers occur too.
            r.ints[i] = int32_t(rng());
        }
        return r;
    }();
    return o;
}

// The values index names and bound the DenseRange calls below, so a new operation needs its name
// at the same position and a place between add and from_int32.
enum Which { add, sub, mul, div, sqrt_op, less, trunc32, from_int32 };
const char* const names[] = {"+", "-", "*", "/", "sqrt", "<", "trunc to int32", "from int32"};

template <class Real>
Real square_root(Real v)
{
    if constexpr (std::is_same_v<Real, long double>) {
        // About half the operands are negative, and their root would be NaN; the software branch
        // takes the absolute value as well, so both sides do the same work.
        return std::sqrt(std::fabs(v));
    } else {
        return soft_sqrt(soft_abs(v));
    }
}

template <class Real>
int32_t truncated(Real v)
{
    if constexpr (std::is_same_v<Real, long double>) {
        int32_t r;
        // fisttp truncates toward zero whatever the rounding mode, so -2.7 gives -2. It also pops
        // the x87 stack, which the "st" clobber tells the compiler.
        asm("fisttpl %0" : "=m"(r) : "t"(v) : "st");
        return r;
    } else {
        return soft_trunc_to_int32(v);
    }
}

// Every result is made to exist (DoNotOptimize), so that no operation is folded away.
template <class Real>
void run(benchmark::State& state, const Real* a, const Real* b, const int32_t* ints, Which which)
{
    for (auto _ : state) {
        for (int i = 0; i < block; ++i) {
            switch (which) {
            // clang-format off
            case add: { Real r = a[i] + b[i]; benchmark::DoNotOptimize(r); break; }
            case sub: { Real r = a[i] - b[i]; benchmark::DoNotOptimize(r); break; }
            case mul: { Real r = a[i] * b[i]; benchmark::DoNotOptimize(r); break; }
            case div: { Real r = a[i] / b[i]; benchmark::DoNotOptimize(r); break; }
            case sqrt_op: { Real r = square_root(a[i]); benchmark::DoNotOptimize(r); break; }
            case less: { bool r = a[i] < b[i]; benchmark::DoNotOptimize(r); break; }
            case trunc32: { int32_t r = truncated(a[i]); benchmark::DoNotOptimize(r); break; }
            case from_int32: { Real r = Real(ints[i]); benchmark::DoNotOptimize(r); break; }
                // clang-format on
            }
        }
        benchmark::ClobberMemory();
    }
    // One iteration covers a whole block, so the reported rate counts single operations.
    state.SetItemsProcessed(state.iterations() * block);
    state.SetLabel(names[which]);
}

void BM_x87(benchmark::State& state)
{
    // Named so that it lives until the function returns, spanning the operand setup and the timed
    // loop.
    const FpTrapsMasked masked;
    const Operands& o = operands();
    run<long double>(state, o.hard_a, o.hard_b, o.ints, Which(state.range(0)));
}
void BM_software(benchmark::State& state)
{
    const Operands& o = operands();
    run<SoftExtended>(state, o.soft_a, o.soft_b, o.ints, Which(state.range(0)));
}
// DenseRange includes both ends: one benchmark for each value from 0 to 7.
BENCHMARK(BM_x87)->DenseRange(add, from_int32);
BENCHMARK(BM_software)->DenseRange(add, from_int32);

}  // namespace

BENCHMARK_MAIN();
