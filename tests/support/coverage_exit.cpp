// Linked into every program of the coverage build, whose link wraps _exit: the run-time
// stop and the tests' children end with _exit, which skips the exit procedure that writes
// the coverage counts, so they are written here first.
#include <cstdlib>

extern "C" void __gcov_dump();
extern "C" [[noreturn]] void __real__exit(int status);

extern "C" [[noreturn]] void __wrap__exit(int status)
{
    __gcov_dump();
    __real__exit(status);
}
