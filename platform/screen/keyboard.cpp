#include "platform/screen/keyboard.h"

#include <csignal>

#include "platform/screen/backend.h"
#include "platform/system/runtime.h"

namespace {

// A ring of 256 bytes, indexed by 8-bit counters that wrap by themselves.
struct KeyboardState {
    uint8_t head, count;
    volatile sig_atomic_t break_pending;  // also set from a signal handler (SIGINT)
    bool closed;
    uint8_t codes[256];
};

KeyboardState keyboard;

void keyboard_put(uint8_t code)
{
    keyboard.codes[uint8_t(keyboard.head + keyboard.count)] = code;
    ++keyboard.count;
}

}  // namespace

void keyboard_push(uint8_t code)
{
    if (keyboard.count < 255) keyboard_put(code);
}

// Both bytes of a pair, or neither.
void keyboard_push_extended(uint8_t scan)
{
    if (keyboard.count < 254) {
        keyboard_put(0);
        keyboard_put(scan);
    }
}

void keyboard_break() { keyboard.break_pending = 1; }

void keyboard_catch_console_break(bool interrupt_calls)
{
    if (backend_console_break) runtime_catch_break(keyboard_break, interrupt_calls);
}

void keyboard_close() { keyboard.closed = true; }

bool keyboard_has_key() { return keyboard.count > 0 || keyboard.break_pending; }

bool keyboard_break_pending() { return keyboard.break_pending != 0; }

bool keyboard_closed() { return keyboard.closed; }

bool keyboard_pop(uint8_t& code)
{
    if (keyboard.count == 0) return false;
    code = keyboard.codes[keyboard.head];
    ++keyboard.head;
    --keyboard.count;
    return true;
}
