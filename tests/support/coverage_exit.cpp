// Linked into every program of the coverage build, whose link wraps _exit and raise: the
// run-time stop and the tests' children end with _exit, which skips the exit procedure
// that writes the coverage counts, and a program ended by a terminating signal raises it
// again to end by it; so the counts are written here first. The soft file-size limit that a
// test sets to fill the disk would cut the counts: it is raised to the hard limit first.
#include <sys/resource.h>

extern "C" void __gcov_dump();
extern "C" [[noreturn]] void __real__exit(int status);

extern "C" int __real_raise(int sig);

namespace {

void write_counts()
{
    rlimit file_size{};
    if (getrlimit(RLIMIT_FSIZE, &file_size) == 0) {
        file_size.rlim_cur = file_size.rlim_max;
        setrlimit(RLIMIT_FSIZE, &file_size);
    }
    __gcov_dump();
}

}  // namespace

extern "C" [[noreturn]] void __wrap__exit(int status)
{
    write_counts();
    __real__exit(status);
}

extern "C" int __wrap_raise(int sig)
{
    write_counts();
    return __real_raise(sig);
}
