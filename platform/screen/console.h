// The console: the PC keyboard, and the text screen on standard input and output.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/text.h"

// True while a key waits. A closed keyboard (no key can ever arrive) ends the program
// the way the final key press would: graphics is closed and the program ends normally.
bool console_key_available();
// Next character, no echo; an extended key gives 0 and then its scan code. After a
// Ctrl-Break the next read writes "^C" and a line end and ends the program with status 255.
uint8_t console_read_key();
void console_clear_screen();

// Console text I/O. Each returns 0, or the run-time error number of the failure (the
// caller's I/O test turns it into the run-time stop).
int console_write(std::string_view text);
int console_write_line(std::string_view text);
// Reads one line: the characters up to the line end, at most 255 of them; the rest of
// the line is dropped. End of input gives the characters read so far.
int console_read_line(Text255& line);
