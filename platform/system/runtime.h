// The run-time stop and the normal end of the program.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/base/caller_address.h"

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
// number, or runtime_graphics_stop); the parts are joined, each control character in them
// written as \xNN (a line end as \x0a) so that the line stays one line whatever a file
// name or the environment holds, and cut at 512 bytes. A later note replaces it.
void runtime_note_failure(int stop, std::initializer_list<std::string_view> parts);
// The operating system's words for an errno value ("No such file or directory").
const char* runtime_reason(int err);
// Writes "PROGRAM: what failed" and a line end to standard error: the note, when it was
// made for this stop, or else the stop's own words. Allocates nothing and calls only
// async-signal-safe functions: the floating-point stop runs in the signal handler.
void runtime_say_failure(int stop);

// The program's name as it was started, without a folder (and on Windows without ".exe"):
// the first word of its lines on standard error.
const char* runtime_program_name();
// Where the program image starts in memory: code locations are offsets from it.
uintptr_t runtime_image_start();

// The normal end: exit procedures run (the plot channel is closed), then the program ends.
[[noreturn]] void runtime_halt(int status);

// Readies the process before anything is opened; once per run. A standard
// descriptor (0 to 2) found closed gets /dev/null, so that nothing opened later (the plot
// file, the X connection) takes its number, while the console still treats it as closed
// (runtime_standard_fd). SIGXFSZ is held off for the run: a write beyond the file-size
// limit fails with EFBIG (error 101) and does not end the program.
void runtime_start();
// fd itself for a standard descriptor that was open at the start, -1 (which fails every
// call with EBADF, as the closed descriptor did) for one found closed.
int runtime_standard_fd(int fd);

// The console's break: the terminal's Ctrl+C (SIGINT) calls on_break, from a signal
// handler, so on_break must be async-signal-safe. A SIGINT the program was started with
// ignored (`cmd &` in a script) stays ignored. With interrupt_calls a system call under way
// when it comes fails with EINTR (the prompt's read sees the break at once); without, it
// is restarted. Called again, it only changes that choice.
void runtime_catch_break(void (*on_break)(), bool interrupt_calls);
// True once the console's break has come. Async-signal-safe.
bool runtime_break_came();

// The signals that end a program by default and that it may catch: SIGHUP, SIGINT (until
// the screen makes it the keyboard's break), SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
// SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals. Left
// out: SIGPIPE and SIGXFSZ, which the write path turns into error numbers, and the
// faults of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS,
// SIGABRT), whose state cannot be trusted. Each signal found at its default disposition
// gets the handler (a signal the parent ignores stays ignored); while it runs, all of
// them are blocked, and they stay blocked until the program ends by the first.
void runtime_catch_termination(void (*handler)(int));
#ifndef _WIN32
// The signals above, for the mask of another handler that hands a signal on to the next
// function (POSIX signal sets: Linux alone).
sigset_t runtime_terminating_signal_set();
#endif
// A signal that is to end the program as one of the above does (a SIGFPE sent by another
// process): the handler of runtime_catch_termination when there is one, else the end by
// sig. Called from a handler that blocks the signals above.
void runtime_terminating_signal(int sig);
// Ends the program by sig with its default disposition, so that the parent sees the same
// status as without the handler. Only sig is unblocked: a signal the parent blocked stays
// blocked and pending, and a second terminating signal that came during the handler
// stays pending, so the program ends by the first. Async-signal-safe.
[[noreturn]] void runtime_end_by_signal(int sig);

// The run-time error number of a failed system call on a file or the console: with the
// next function, the one table that maps the operating system's errno values to this
// program's error numbers.
int runtime_io_error_number(int err, bool writing);
// The run-time error number of a failed access to a port (a serial or parallel port):
// 150 plus the critical-error code, 152 to 162.
int runtime_device_error_number(int err);
