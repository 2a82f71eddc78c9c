// The PC keyboard buffer: the backend fills it, the console's key calls empty it.
#pragma once

#include <cstdint>

// Characters and extended-key pairs (0, scan); keys that find the buffer full are lost.
void keyboard_push(uint8_t code);
void keyboard_push_extended(uint8_t scan);
// Ctrl-Break: the next read key ends the program with status 255. Async-signal-safe: the
// terminal's Ctrl+C (SIGINT) calls it from its handler.
void keyboard_break();
// No key can arrive any more (the window closed, the script ran out).
void keyboard_close();
// True while a character or a Ctrl-Break waits to be read.
bool keyboard_has_key();

bool keyboard_break_pending();
bool keyboard_closed();
// Takes the oldest code into `code`; false when the buffer is empty.
bool keyboard_pop(uint8_t& code);
