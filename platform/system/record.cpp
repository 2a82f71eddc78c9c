// The call log: lines gathered in a static buffer and written with write(2).
#include "platform/system/record.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/system/write_all.h"

namespace {

#ifdef _WIN32
constexpr int record_open_flags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_NOINHERIT;
#else
constexpr int record_open_flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
#endif

struct RecordState {
    int fd;  // 0 while no log is open (fd 0 is never the log: it is standard input)
    bool flush_at_exit;
    size_t used;
    char buffer[65536];
};

RecordState record;

void append(const char* bytes, size_t count)
{
    while (count > 0) {
        if (record.used == sizeof record.buffer) record_flush();
        size_t n = sizeof record.buffer - record.used;
        if (n > count) n = count;
        std::memcpy(record.buffer + record.used, bytes, n);
        record.used += n;
        bytes += n;
        count -= n;
    }
}

void flush_at_exit() { record_flush(); }

}  // namespace

bool record_open(const char* path)
{
    record_flush();
    if (record.fd > 0) close(record.fd);
    record.fd = open(path, record_open_flags, 0644);
    if (record.fd <= 0) {
        record.fd = 0;
        return false;
    }
    if (!record.flush_at_exit) {
        record.flush_at_exit = true;
        // Registered before the program starts, so it runs after the program's own exit
        // procedures (the channel's close) and still records their calls.
        std::atexit(flush_at_exit);
    }
    return true;
}

bool record_active() { return record.fd > 0; }

void record_line(std::string_view line)
{
    if (!record_active()) return;
    append(line.data(), line.size());
    append("\n", 1);
}

void record_format(const char* format, ...)
{
    if (!record_active()) return;
    char line[1024];
    va_list args;
    int n;
    // Integers and texts only (see the callers): the C library formats them without
    // floating-point arithmetic, so no trap of the program's can fire here.
    va_start(args, format);
    n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    if (size_t(n) >= sizeof line) n = sizeof line - 1;
    record_line({line, size_t(n)});
}

void record_quoted_line(std::string_view head, std::string_view text, std::string_view tail)
{
    if (!record_active()) return;
    static const char hex[] = "0123456789ABCDEF";
    append(head.data(), head.size());
    append(" \"", 2);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '"' || b == '\\') {
            const char esc[2] = {'\\', c};
            append(esc, 2);
        } else if (b >= 0x20 && b <= 0x7E) {
            append(&c, 1);
        } else {
            const char esc[4] = {'\\', 'x', hex[b >> 4], hex[b & 15]};
            append(esc, 4);
        }
    }
    append("\"", 1);
    append(tail.data(), tail.size());
    append("\n", 1);
}

void record_flush()
{
    if (record.fd > 0 && record.used > 0) system_write_all(record.fd, record.buffer, record.used);
    record.used = 0;
}

RecordErrorTail record_error_tail(int number)
{
    RecordErrorTail tail{};
    if (number == 0) return tail;
    // By hand, not by the C library: this runs on the stop's path, with the traps armed.
    char digits[12];
    int n = 0;
    unsigned v = number < 0 ? 0u - unsigned(number) : unsigned(number);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    int pos = 0;
    for (const char c : std::string_view(" error ")) tail.text[pos++] = c;
    if (number < 0) tail.text[pos++] = '-';
    while (n > 0) tail.text[pos++] = digits[--n];
    return tail;
}
