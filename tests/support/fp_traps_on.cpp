// Every test runs with the floating-point traps on, as the program does: a fault in our
// code, or in a third-party call that is not masked, stops the test with its run-time error.
#include <gtest/gtest.h>

#include "platform/system/fp_traps.h"

namespace {

class TrapsOn : public ::testing::Environment {
    void SetUp() override { fp_traps_enable(); }
};

[[maybe_unused]] ::testing::Environment* const traps_on = ::testing::AddGlobalTestEnvironment(new TrapsOn);

}  // namespace
