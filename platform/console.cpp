// The console: the keys from the keyboard buffer, and text I/O on fds 0 and 1.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "platform/fp_traps.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/record.h"
#include "platform/runtime.h"
#include "platform/screen.h"

namespace {

// The end of the program when no key can come any more: as after the final key press.
[[noreturn]] void end_on_closed_keyboard()
{
    record_line("keyboard_closed");
    graph_close();
    runtime_halt(0);
}

} // namespace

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
        if (keyboard_break_pending()) {
            record_line("ctrl_break");
            runtime_write_all(1, "^C\n", 3);
            runtime_halt(255);
        }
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
    if (isatty(1)) runtime_write_all(1, "\x1b[H\x1b[2J", 7);
}

namespace {

// The end of a console call's log line: empty, or " error N" for a failure.
struct ErrorTail {
    char text[16];
};

ErrorTail error_tail(int number)
{
    ErrorTail tail{};
    if (number != 0) {
        const FpTrapsMasked masked;  // the C library's formatting
        std::snprintf(tail.text, sizeof tail.text, " error %d", number);
    }
    return tail;
}

int console_put(std::string_view head, std::string_view text, std::string_view end)
{
    int err = runtime_write_all(1, text.data(), text.size());
    if (err == 0) err = runtime_write_all(1, end.data(), end.size());
    const int number = err == 0 ? 0 : runtime_io_error_number(err, true);
    if (number != 0) runtime_note_failure(number, {"cannot write to standard output: ", runtime_reason(err)});
    record_quoted_line(head, text, error_tail(number).text);
    return number;
}

} // namespace

int console_write(std::string_view text) { return console_put("console_write", text, {}); }

int console_write_line(std::string_view text) { return console_put("console_write_line", text, "\n"); }

int console_read_line(Text255& line)
{
    line.len = 0;
    int number = 0;
    for (;;) {
        char c;
        const ssize_t n = read(0, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            number = runtime_io_error_number(err, false);
            runtime_note_failure(number, {"cannot read from standard input: ", runtime_reason(err)});
        }
        if (n <= 0 || c == '\n') break;
        if (line.len < line.capacity) line.chars[line.len++] = c;
    }
    record_quoted_line("console_read_line", line.view(), error_tail(number).text);
    return number;
}
