// The backend to copy for a new screen: every hook of platform/screen/backend.h, doing the
// least that keeps the contract. It has a screen that shows nothing and a keyboard on
// which no key is ever pressed: the final wait ends as a key would, at its second empty
// poll. A real backend shows screen_framebuffer in backend_poll, and pushes its key
// presses there; docs/porting.md walks through it.
#include "platform/screen/backend.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"

namespace {

struct StubScreenState {
    bool started;
    bool empty_before;  // the last poll left the keyboard buffer empty
};

StubScreenState stub;

}  // namespace

bool backend_detect(int16_t& driver, int16_t& mode)
{
    // A backend without a screen notes why here (runtime_note_failure) and returns false.
    driver = graph_driver_vga;
    mode = graph_mode_vga_hi;
    return true;
}

bool backend_start(int16_t driver, int16_t mode)
{
    stub.started = driver == graph_driver_vga && mode == graph_mode_vga_hi;
    return stub.started;
}

void backend_poll()
{
    // Show screen_framebuffer here (its palette is screen_palette), then take the events.
    if (keyboard_has_key()) {
        stub.empty_before = false;
        return;
    }
    // The second empty poll in a row is where a real backend gives up the processor; here
    // no key can ever come, so the keyboard closes and the program ends.
    if (stub.empty_before) keyboard_close();
    stub.empty_before = true;
}

void backend_close() { stub.started = false; }

// The console's Ctrl+C is the keyboard's break, as for any screen a person looks at.
const bool backend_console_break = true;

// Standard input is the terminal's.
void backend_console_input() {}
