// The run-time stop, its line on standard error and the normal end: the same on every
// system, over the system's own write, exit and image start.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"
#include "platform/system/write_escaped.h"

namespace {

// The last failure noted, for the line on standard error.
struct FailureNote {
    int stop;
    size_t len;
    char text[512];
};

FailureNote failure_note;

// Appends text to a fixed buffer, cutting what does not fit.
void append(char* buffer, size_t capacity, size_t& len, std::string_view text)
{
    const size_t n = text.size() < capacity - len ? text.size() : capacity - len;
    if (n == 0) return;  // an empty part may have no data at all
    std::memcpy(buffer + len, text.data(), n);
    len += n;
}

// Appends text as append does, each control character as \xNN (escaped_char), so that a
// note stays one line and sends the terminal nothing, whatever a file name or the
// environment holds; an escape that does not fit whole is cut.
void append_escaped(char* buffer, size_t capacity, size_t& len, std::string_view text)
{
    for (const char c : text) {
        char shown[4];
        const size_t n = escaped_char(c, shown);
        if (capacity - len < n) return;
        std::memcpy(buffer + len, shown, n);
        len += n;
    }
}

// A stop's own words, where no note was made for it: the floating-point faults, found by
// the hardware, and any other run-time error by its number.
void say_stop(int stop, char* line, size_t capacity, size_t& len)
{
    switch (stop) {
    case 200: append(line, capacity, len, "division by zero"); return;
    case 205: append(line, capacity, len, "floating-point overflow"); return;
    case 207: append(line, capacity, len, "invalid floating-point operation"); return;
    case runtime_graphics_stop: append(line, capacity, len, "graphics did not start"); return;
    default: break;
    }
    char digits[3] = {char('0' + stop / 100 % 10), char('0' + stop / 10 % 10), char('0' + stop % 10)};
    append(line, capacity, len, "run-time error ");
    append(line, capacity, len, {digits, 3});
}

}  // namespace

void runtime_note_failure(int stop, std::initializer_list<std::string_view> parts)
{
    failure_note.stop = stop;
    failure_note.len = 0;
    for (const std::string_view part : parts)
        append_escaped(failure_note.text, sizeof failure_note.text, failure_note.len, part);
}

void runtime_say_failure(int stop)
{
    char line[640];
    size_t len = 0;
    append(line, sizeof line - 1, len, runtime_program_name());
    append(line, sizeof line - 1, len, ": ");
    if (failure_note.stop == stop && failure_note.len > 0)
        append(line, sizeof line - 1, len, {failure_note.text, failure_note.len});
    else
        say_stop(stop, line, sizeof line - 1, len);
    line[len++] = '\n';
    system_write_all(2, line, len);
}

void runtime_error(int number, const void* address)
{
    const uintptr_t offset = uintptr_t(address) - runtime_image_start();
    // Formatted by hand: this runs in the floating-point fault's handler too, and the C
    // library's formatting is neither async-signal-safe nor free of the program's traps.
    static const char hex[] = "0123456789ABCDEF";
    const auto n = unsigned(number);
    const auto segment = unsigned(offset >> 16 & 0xFFFF);
    const auto code = unsigned(offset & 0xFFFF);
    // "Runtime error NNN at SSSS:OOOO." CR LF; the log line reuses "NNN" and "SSSS:OOOO".
    char text[] = "Runtime error NNN at SSSS:OOOO.\r\n";
    char* const digits = text + 14;
    char* const location = text + 21;
    digits[0] = char('0' + n / 100 % 10);
    digits[1] = char('0' + n / 10 % 10);
    digits[2] = char('0' + n % 10);
    for (int i = 0; i < 4; ++i) {
        location[i] = hex[segment >> (12 - 4 * i) & 15];
        location[5 + i] = hex[code >> (12 - 4 * i) & 15];
    }
    system_write_all(1, text, sizeof text - 1);
    runtime_say_failure(number);
    // The log is no exit procedure of the program: it is kept complete on this stop too.
    char log_line[] = "runtime_error NNN SSSS:OOOO";
    std::memcpy(log_line + 14, digits, 3);
    std::memcpy(log_line + 18, location, 9);
    record_line(log_line);
    record_flush();
    _exit(number);
}

void runtime_halt(int status)
{
    record_format("halt %d", status);
    std::exit(status);
}
