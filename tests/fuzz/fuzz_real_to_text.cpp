// real_to_text against its MPFR reference, for every 80-bit encoding of a number (with
// infinities and NaNs), every width, decimals and max_len; it must raise no fault flag.
//
// Input: 8 bytes significand, 2 bytes sign and exponent, then width, decimals and max_len
// as 16-bit values (missing bytes are zero).
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/real_to_text.h"
#include "tests/support/real_to_text_ref.h"

namespace {

// The value of the bytes, made a valid x87 encoding: the integer bit is set exactly when
// the exponent is not zero (no unnormals or pseudo-denormals, which are no numbers).
Extended value_of(const uint8_t* b)
{
    uint64_t significand;
    std::memcpy(&significand, b, 8);
    const uint16_t sign_exp = uint16_t(b[8] | b[9] << 8);
    const uint64_t integer_bit = uint64_t(1) << 63;
    if ((sign_exp & 0x7FFF) == 0) {
        significand &= ~integer_bit;
    } else {
        significand |= integer_bit;
    }
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &significand, 8);
    bytes[8] = uint8_t(sign_exp);
    bytes[9] = uint8_t(sign_exp >> 8);
    Extended v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

int16_t int16_at(const uint8_t* b) { return int16_t(uint16_t(b[0] | b[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t b[16] = {};
    std::memcpy(b, data, size < sizeof b ? size : sizeof b);
    const Extended v = value_of(b);
    const int16_t width = int16_at(b + 10), decimals = int16_at(b + 12), max_len = int16_at(b + 14);

    Text255 out;
    std::feclearexcept(FE_ALL_EXCEPT);
    real_to_text(v, width, decimals, max_len, out);
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (raised != 0) {
        std::fprintf(stderr, "real_to_text raised fault flags %#x\n", raised);
        std::abort();
    }
    static Reference ref;
    const std::string want = ref.text(v, width, decimals, max_len);
    if (out.view() != want) {
        std::fprintf(stderr, "real_to_text(%.21Lg, %d, %d, %d): got \"%.*s\", want \"%s\"\n", v, width, decimals,
                     max_len, int(out.len), out.chars, want.c_str());
        std::abort();
    }
    return 0;
}
