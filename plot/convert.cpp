#include "plot/convert.h"

#include "platform/runtime.h"

int32_t trunc_to_int32(Extended v)
{
    // The comparisons are false for NaN, which therefore fails as well.
    if (!(v > -2147483649.0L && v < 2147483648.0L)) {
        runtime_error(207, RUNTIME_CALLER_ADDRESS);
    }
    return static_cast<int32_t>(v);
}
