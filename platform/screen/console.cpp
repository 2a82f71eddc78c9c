// The console: the keys from the keyboard buffer, and text I/O on fds 0 and 1.
#include "platform/screen/console.h"

#include <unistd.h>

#include "platform/screen/backend.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/system/console_input.h"
#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"

namespace {

// The end of the program when no key can come any more: as after the final key press.
[[noreturn]] void end_on_closed_keyboard()
{
    record_line("keyboard_closed");
    graph_close();
    runtime_halt(0);
}

// After a Ctrl-Break: "^C", a line end, and status 255, with the normal end's exit
// procedures (the plot channel hands everything over).
[[noreturn]] void end_on_break()
{
    record_line("ctrl_break");
    system_write_all(1, "^C\n", 3);
    runtime_halt(255);
}

}  // namespace

// A pending Ctrl-Break counts as a key, so that a waiting program goes on to read it.
bool console_key_available()
{
    backend_poll();
    const bool available = keyboard_has_key();
    if (!available && keyboard_closed()) end_on_closed_keyboard();
    record_format("key_available %d", available ? 1 : 0);
    return available;
}

uint8_t console_read_key()
{
    uint8_t code;
    for (;;) {
        if (keyboard_break_pending()) end_on_break();
        if (keyboard_pop(code)) break;
        if (keyboard_closed()) end_on_closed_keyboard();
        backend_poll();
    }
    record_format("read_key %u", code);
    return code;
}

// A terminal is cleared with ANSI sequences; redirected output is left clean.
void console_clear_screen()
{
    record_line("clear_screen");
    if (isatty(runtime_standard_fd(1))) system_write_all(1, "\x1b[H\x1b[2J", 7);
}

namespace {

int console_put(std::string_view head, std::string_view text, std::string_view end)
{
    const int fd = runtime_standard_fd(1);
    int err = system_write_all(fd, text.data(), text.size());
    if (err == 0) err = system_write_all(fd, end.data(), end.size());
    const int number = err == 0 ? 0 : runtime_io_error_number(err, true);
    if (number != 0) runtime_note_failure(number, {"cannot write to standard output: ", runtime_reason(err)});
    record_quoted_line(head, text, record_error_tail(number).text);
    return number;
}

}  // namespace

int console_write(std::string_view text) { return console_put("console_write", text, {}); }

int console_write_line(std::string_view text) { return console_put("console_write_line", text, "\n"); }

int console_read_line(Text255& line)
{
    line.len = 0;
    keyboard_catch_console_break(true);
    backend_console_input();
    const int err = runtime_read_line(runtime_standard_fd(0), line);
    if (keyboard_break_pending()) end_on_break();  // Ctrl+C at the prompt, as in the final wait
    const int number = err == 0 ? 0 : runtime_io_error_number(err, false);
    if (number != 0) runtime_note_failure(number, {"cannot read from standard input: ", runtime_reason(err)});
    record_quoted_line("console_read_line", line.view(), record_error_tail(number).text);
    return number;
}
