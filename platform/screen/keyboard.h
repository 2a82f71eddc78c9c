// The PC keyboard buffer: the backend fills it, the console's key calls empty it.
#pragma once

#include <cstdint>

// Characters and extended-key pairs (0, scan); keys that find the buffer full are lost.
void keyboard_push(uint8_t code);
void keyboard_push_extended(uint8_t scan);
// Ctrl-Break: the next read key ends the program with status 255. Async-signal-safe: the
// terminal's Ctrl+C (SIGINT) calls it from its handler.
void keyboard_break();
// Makes the console's Ctrl+C the keyboard's break (runtime_catch_break), where the backend
// takes it (backend_console_break): the core calls it at the prompt, with interrupt_calls
// so that the read ends at once, and from a successful graphics detection on.
void keyboard_catch_console_break(bool interrupt_calls);
// No key can arrive any more (the window closed, the script ran out).
void keyboard_close();
// True while a character or a Ctrl-Break waits to be read.
bool keyboard_has_key();

bool keyboard_break_pending();
bool keyboard_closed();
// Takes the oldest code into `code`; false when the buffer is empty.
bool keyboard_pop(uint8_t& code);
