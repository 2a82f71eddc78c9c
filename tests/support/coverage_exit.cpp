// Linked into every program of the coverage build, whose link wraps _exit: the run-time
// stop and the tests' children end with _exit, which skips the exit procedure that writes
// the coverage counts, so they are written here first. A file-size limit that a test set
// to fill the disk would cut the counts: it is lifted first (root may raise it).
#include <sys/resource.h>

extern "C" void __gcov_dump();
extern "C" [[noreturn]] void __real__exit(int status);

extern "C" [[noreturn]] void __wrap__exit(int status)
{
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &none);
    __gcov_dump();
    __real__exit(status);
}
