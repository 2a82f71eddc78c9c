// The contract of a screen backend: the five hooks and the one constant that a backend
// supplies and that the screen core and the console use. Exactly one backend is linked
// into a program (memory, window, win32, canvas; stub/ is the one to copy for a new one);
// nothing is registered at run time. The core owns the framebuffer
// (platform/screen/screen.h): it draws every pixel, and a backend only shows it. Keys
// reach the program through the keyboard buffer (platform/screen/keyboard.h), which a
// backend fills from its own events, with the key table of platform/screen/keymap.h where
// its keys are physical keys. docs/porting.md tells how to add a backend.
//
// The system's floating-point traps are unmasked while the hooks run (division by zero,
// overflow and invalid operation of the program's own arithmetic are its run-time errors
// 200, 205, 207). A call into a library of the display (SDL, the C library's formatting,
// the window system) is made inside an FpTrapsMasked (platform/system/fp_traps.h), so
// that the library's own faults are not taken for the program's.
#pragma once

#include <cstdint>

// Called by graph_detect (once, at the start of graphics): is there a screen at all?
// True with the driver and mode of the one screen this system has (graph_driver_vga,
// graph_mode_vga_hi). False when there is none; before returning false, say why with
// runtime_note_failure(runtime_graphics_stop, {...}), for the line on standard error. The
// core then reports graph_driver_none, and every drawing operation ends the program with
// "BGI Error: Graphics not initialized (use InitGraph)" and status 1.
bool backend_detect(int16_t& driver, int16_t& mode);

// Called by graph_start with the driver and mode that detection gave: readies the screen
// (a window, a canvas) but need not show anything yet. False when it could not start
// (noted as for detection); the core then clears the framebuffer only on success.
bool backend_start(int16_t driver, int16_t mode);

// Called each time the program looks at the keyboard (console_key_available,
// console_read_key), that is, after the drawing, in the final wait. The first call shows
// the picture; every call shows what was drawn since, handles the backend's own events
// and moves the key presses that arrived into the keyboard buffer (keyboard_push,
// keyboard_push_extended, keyboard_break for Ctrl-Break; keyboard_close when no key can
// ever arrive, which ends the program as a key would). Keys pressed while the picture is
// drawn are not the final key: the program drops what the buffer holds before it waits.
//
// The idle rule: the wait is a busy poll, so the backend yields the processor. A call
// that finds no key, after a call that also left the buffer empty, gives it up for about
// 10 ms (the window and the page sleep, the in-memory screen plays its next scripted
// key); a call after one that left a key does not wait, so a key in the buffer is read
// at once.
void backend_poll();

// Called by graph_close, only when backend_start succeeded: releases what start took.
// The picture may stay (the page keeps its canvas).
void backend_close();

// Called by console_read_line before it reads a line from standard input. A backend whose
// standard input is fed from elsewhere (the page's text field) returns once the line is
// there; one whose standard input is the terminal's returns at once.
void backend_console_input();

// Whether the console's Ctrl+C (the terminal's SIGINT; the console's control event on
// Windows) is the keyboard's break: true for a screen a person looks at. The core then
// takes it, not the backend: at the prompt (the read ends at once) and from a successful
// backend_detect on, it becomes keyboard_break, so that the program ends with "^C" and
// status 255 by its normal end; a Ctrl+C the program was started with ignored stays
// ignored. False where the keyboard is a test's script (the in-memory screen: SIGINT
// stays a terminating signal) or there is no console (the page).
extern const bool backend_console_break;
