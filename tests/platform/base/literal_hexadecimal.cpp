// Must not compile: only decimal literals are parsed.
#include "platform/base/soft_extended.h"

const SoftExtended hexadecimal = 0x1p-3_ext;
