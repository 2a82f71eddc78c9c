// The software real's decimal literals against the compiler's long double literals and
// MPFR: bit for bit, for every constant of the program and for awkward decimals.
#include <gtest/gtest.h>

#include "tests/support/mpfr_ref.h"

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/soft_extended.h"

namespace {

// The compiler's long double literals are a second reference where long double is the
// x87's real; where it is a wider one (aarch64), MPFR alone is.
constexpr bool x87_long_double = LDBL_MANT_DIG == 64;

struct Case {
    SoftExtended soft;
    long double hardware;
    const char* text;
};

// clang-format off
#define LITERAL(x) {x##_ext, x87_long_double ? x##L : 0, #x}

const Case cases[] = {
    // The constants of the program and the library.
    LITERAL(0.0), LITERAL(0.0001), LITERAL(0.001), LITERAL(0.01), LITERAL(0.3), LITERAL(0.5),
    LITERAL(1.0), LITERAL(1.01), LITERAL(2.0), LITERAL(2.8), LITERAL(3.0), LITERAL(5.0),
    LITERAL(6.18), LITERAL(8.81), LITERAL(9.01), LITERAL(9.85), LITERAL(10.0), LITERAL(20.0),
    LITERAL(200.0), LITERAL(7910.0), LITERAL(10860.0), LITERAL(2147483648.0), LITERAL(2147483649.0),
    // Constants of the tests.
    LITERAL(0.1), LITERAL(0.7), LITERAL(0.228), LITERAL(0.9995), LITERAL(0.99999999999999999995),
    LITERAL(0.9999999999999999999), LITERAL(0.30000000000018189894), LITERAL(0.10000000000013642420),
    LITERAL(2147483647.9999999), LITERAL(2147483648.9999999), LITERAL(34.0940581542351454),
    LITERAL(12345678901234567.25), LITERAL(123456789012345678901234567890.0), LITERAL(1e-30),
    LITERAL(1e36), LITERAL(1e50), LITERAL(999999999999999999e18), LITERAL(4e-19), LITERAL(5e-19),
    LITERAL(2.675), LITERAL(4015.999), LITERAL(65536.75), LITERAL(0.7071067812),
    // Exact ties between two 80-bit neighbours, which go to the even one, and the decimals
    // just beside them.
    LITERAL(1.0000000000000000000542101086242752217003726400434970855712890625),
    LITERAL(1.00000000000000000005421010862427522170037264004349708557128906250000001),
    LITERAL(1.00000000000000000005421010862427522170037264004349708557128906249999999),
    LITERAL(1.0000000000000000001626303258728256651011179201304912567138671875),
    LITERAL(18446744073709551617.0), LITERAL(18446744073709551619.0), LITERAL(18446744073709551618.5),
    LITERAL(36893488147419103233.0), LITERAL(9223372036854775807.5), LITERAL(9223372036854775808.5),
    // Wide exponents, digit separators' absence, exponent forms.
    LITERAL(1e1000), LITERAL(1e-1000), LITERAL(3.3621031431120935063e-300),
    LITERAL(1.7976931348623157e308), LITERAL(4.9406564584124654e-324), LITERAL(2.2250738585072014e-308),
    LITERAL(123.456e-7), LITERAL(0.000000000000000000000000000000000000001), LITERAL(1E5), LITERAL(7e+3),
};
// clang-format on

#undef LITERAL

// The bits of h, an x87 long double or a wider one that holds an 80-bit value exactly.
bool same(SoftExtended s, long double h)
{
    const SoftExtended image(h);
    return s.significand == image.significand && s.sign_exponent == image.sign_exponent;
}

TEST(SoftExtendedLiteral, EqualsTheCompilersLiteralAndMpfr)
{
    mpfr_t r;
    mpfr_init2(r, 64);
    for (const Case& c : cases) {
        if (x87_long_double) {
            EXPECT_TRUE(same(c.soft, c.hardware)) << c.text;
        }
        mpfr_set_str(r, c.text, 10, MPFR_RNDN);
        const ExtendedBits want = extended_bits(ref_get(r));
        EXPECT_TRUE(c.soft.significand == want.significand &&
                    c.soft.sign_exponent == ((want.negative ? 0x8000 : 0) | want.exponent))
            << c.text << " (MPFR)";
    }
    mpfr_clear(r);
}

// Every decimal constant that the program's sources write is one of the cases above.
TEST(SoftExtendedLiteral, CoversEveryConstantOfTheCode)
{
    std::set<std::string> known;
    for (const Case& c : cases) known.insert(c.text);
    const char* root = std::getenv("INTERSECT_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::regex literal(R"((^|[^\w.])(\d[\d.]*(?:[eE][-+]?\d+)?)_ext\b)");
    int found = 0;
    for (const char* dir : {"app", "plot", "platform"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(root) + "/" + dir)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            for (std::sregex_iterator m(s.begin(), s.end(), literal), end; m != end; ++m) {
                ++found;
                EXPECT_EQ(known.count((*m)[2].str()), 1u) << (*m)[2].str() << "_ext in " << entry.path();
            }
        }
    }
    EXPECT_GT(found, 20);
}

}  // namespace
