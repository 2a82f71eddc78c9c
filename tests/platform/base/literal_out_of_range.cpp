// Must not compile: the exact parse takes decimal exponents up to 1000 only.
#include "platform/base/soft_extended.h"

const SoftExtended too_wide = 1e5000_ext;
