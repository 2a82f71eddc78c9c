// The in-memory screen backend: graphics drawn only into the framebuffer, and a keyboard
// that a test harness scripts. Set it up before the program starts.
//
// Keys: type-ahead keys are in the keyboard buffer from the start (pressed while the
// picture is drawn). Scripted keys arrive while the program waits: one arrives at a poll
// that finds the buffer empty when the poll before it also left it empty. So a program
// that first empties the buffer and then waits drops the type-ahead keys and is ended by
// the first scripted one. When the script is used up, such a poll closes the keyboard
// instead, which ends the program as the final key press would: no test can hang.
//
// A call log is asked for with record_open (platform/system/record.h).
#pragma once

#include <cstdint>

enum class MemoryKeyKind : uint8_t { key, extended, ctrl_break };

struct MemoryKey {
    MemoryKeyKind kind;
    uint8_t code;  // the character, or the scan code of an extended key
};

// Detection finds no graphics hardware, so graphics never starts.
void memory_screen_no_graphics();
// Once the script is used up the keyboard stays open: the program's wait goes on, polling
// every 10 ms, until a signal ends it.
void memory_screen_hold();
// Puts the key into the keyboard buffer now.
void memory_screen_type_ahead(MemoryKey key);
// Appends the key to the script; false when the script (64 keys) is full.
bool memory_screen_script(MemoryKey key);
// Empties the script, used or not, so that a harness that draws many times can script anew.
void memory_screen_script_clear();
// The framebuffer is written to path as a PNG when the program ends through exit
// (normally, or with status 1 or 255); a run-time error stop writes nothing.
void memory_screen_write_png_at_exit(const char* path);
