// The run-time stop and the normal end of the program.
#pragma once

#include <initializer_list>
#include <string_view>

// Writes "Runtime error NNN at SSSS:OOOO." and CR LF to standard output and ends the
// program at once with the error number as its status: no exit procedure runs, so the
// plot channel and the graphics screen are left as they are. The code location is the
// offset of `address` in the program image, as segment (high 16 bits) and offset (low 16).
// One line for people goes to standard error beside it (runtime_say_failure).
[[noreturn]] void runtime_error(int number, const void* address);

// The stop that the graphics error is, for the notes below (run-time errors are 1 to 255).
constexpr int runtime_graphics_stop = -1;

// What failed, in the terms of the system, for the line on standard error that goes with
// a stop: noted where the failure is found, with the stop it leads to (its run-time error
// number, or runtime_graphics_stop); the parts are joined as they stand and cut at 511
// bytes. A later note replaces it.
void runtime_note_failure(int stop, std::initializer_list<std::string_view> parts);
// The operating system's words for an errno value ("No such file or directory").
const char* runtime_reason(int err);
// Writes "PROGRAM: what failed" and a line end to standard error: the note, when it was
// made for this stop, or else the stop's own words. Allocates nothing and calls only
// async-signal-safe functions: the floating-point stop runs in the signal handler.
void runtime_say_failure(int stop);

// The normal end: exit procedures run (the plot channel is closed), then the program ends.
[[noreturn]] void runtime_halt(int status);

// The address of the call being made from the current function: the code location of a
// failure that the current function reports on its caller's behalf.
#define RUNTIME_CALLER_ADDRESS (__builtin_extract_return_addr(__builtin_return_address(0)))

#include <cstddef>

// Writes all count bytes to fd, retrying short and interrupted writes; 0 or the errno.
int runtime_write_all(int fd, const void* data, size_t count);

// The run-time error number of a failed system call on a file or the console: with the
// next function, the one table that maps the operating system's errno values to this
// program's error numbers.
int runtime_io_error_number(int err, bool writing);
// The run-time error number of a failed access to a port (a serial or parallel port):
// 150 plus the critical-error code, 152 to 162.
int runtime_device_error_number(int err);
