// Writing all of a buffer to a descriptor, whatever kind of file it is.
#pragma once

#include <cstddef>
#ifndef _WIN32
#include <poll.h>
#endif

// A write that accepted no byte (a file that takes no more: the disk is full).
constexpr int system_took_nothing = -1;
// Writes all count bytes to fd, retrying short and interrupted writes and waiting on a
// non-blocking descriptor that takes no more for the moment; 0, the system's error code
// (errno; a Win32 error code on Windows), or system_took_nothing.
int system_write_all(int fd, const void* data, size_t count);
#ifndef _WIN32
// After EAGAIN on a non-blocking descriptor: waits until fd can take more (POLLOUT) or
// has more to read (POLLIN), or has failed (the next call gives the error). Linux alone.
void system_wait_ready(int fd, short events);
#endif
