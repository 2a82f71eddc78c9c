/*
 * Pins nearly_zero at its boundary: the magnitude of a must be strictly below eps, whatever the
 * sign of a.
 */
#include <gtest/gtest.h>

#include "plot/nearly_zero.h"

namespace {

TEST(NearlyZero, IsStrict)
{
    // An eps of 0 rejects even 0, as 0 < 0 is false; the 1e-4000 eps would become 0 if narrowed to
    // double.
    const struct {
        Extended a, eps;
        bool expected;
    } cases[] = {
        {0.0001_ext, 0.0001_ext, false},
        {-0.00009_ext, 0.0001_ext, true},
        {0, 0.0001_ext, true},
        {0, extended_from_bits({false, 0x0C17, 0x9C3D73864F3805C0}) /* 1e-4000 */, true},
        {0, 0, false},
        {-0.0001_ext, 0.0001_ext, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearly_zero(c.a, c.eps), c.expected) << double(c.a) << " " << double(c.eps);
    }
}

}  // namespace
