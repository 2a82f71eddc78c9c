// The in-memory screen backend.
#include "platform/screen/memory/memory_screen.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/screen/backend.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/png_image.h"
#include "platform/screen/screen.h"
#include "platform/system/runtime.h"

namespace {

struct MemoryScreenState {
    bool no_graphics;
    bool empty_before;  // the last poll found the keyboard buffer empty
    bool png_at_exit;
    bool hold;  // the keyboard stays open when the script is used up
    int script_length, script_next;
    MemoryKey script[64];
    char png_path[4096];
};

MemoryScreenState memory;

void write_png_at_exit() { framebuffer_write_png(screen_framebuffer, memory.png_path); }

void press(MemoryKey key)
{
    switch (key.kind) {
    case MemoryKeyKind::key: keyboard_push(key.code); break;
    case MemoryKeyKind::extended: keyboard_push_extended(key.code); break;
    case MemoryKeyKind::ctrl_break: keyboard_break(); break;
    }
}

}  // namespace

void memory_screen_no_graphics() { memory.no_graphics = true; }

void memory_screen_hold() { memory.hold = true; }

void memory_screen_type_ahead(MemoryKey key) { press(key); }

bool memory_screen_script(MemoryKey key)
{
    if (memory.script_length == 64) return false;
    memory.script[memory.script_length++] = key;
    return true;
}

void memory_screen_script_clear()
{
    memory.script_length = 0;
    memory.script_next = 0;
}

void memory_screen_write_png_at_exit(const char* path)
{
    std::strncpy(memory.png_path, path, sizeof memory.png_path - 1);
    if (!memory.png_at_exit) {
        memory.png_at_exit = true;
        // Registered before the program starts, so the picture is written after the
        // program's own exit procedures (the channel's close) have run.
        std::atexit(write_png_at_exit);
    }
}

bool backend_detect(int16_t& driver, int16_t& mode)
{
    if (memory.no_graphics) {
        runtime_note_failure(runtime_graphics_stop, {"no graphics: the in-memory screen is switched off"});
        return false;
    }
    driver = graph_driver_vga;
    mode = graph_mode_vga_hi;
    return true;
}

bool backend_start(int16_t driver, int16_t mode)
{
    return !memory.no_graphics && driver == graph_driver_vga && mode == graph_mode_vga_hi;
}

// The program waits when two polls in a row find the buffer empty: then the next scripted
// key arrives, or the keyboard closes when the script is used up. A poll that leaves a
// key in the buffer starts the count again.
void backend_poll()
{
    if (keyboard_has_key()) {
        memory.empty_before = false;
        return;
    }
    if (!memory.empty_before) {
        memory.empty_before = true;
        return;
    }
    if (memory.script_next == memory.script_length) {
        if (!memory.hold) {
            keyboard_close();
            return;
        }
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
        return;
    }
    press(memory.script[memory.script_next++]);
    memory.empty_before = false;
}

void backend_close() {}

// The keyboard is the test's script: SIGINT stays a terminating signal like the others,
// so that the tests see the program end by it.
const bool backend_console_break = false;

// Standard input is the test's own.
void backend_console_input() {}
