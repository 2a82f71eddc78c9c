// The writers' buffer, and their writes through the platform's one write loop.
#include "view/out_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/system/write_all.h"

// Numbers become short decimal text, join the other bytes in a fixed buffer, and leave it in
// blocks for a descriptor or a string. out_buffer_start must come first, and a last out_flush at
// the end, since putting bytes flushes only when a full buffer needs room. The first write failure
// stays in error_number, and later flushes then write nothing, so callers can check once at the
// end.
bool write_all(int fd, std::string_view bytes)
{
    const int failed = system_write_all(fd, bytes.data(), bytes.size());
    if (failed) errno = failed == system_took_nothing ? ENOSPC : failed;
    return failed == 0;
}

void out_buffer_start(int fd, std::string* text, OutBuffer& out)
{
    out.fd = fd;
    out.text = text;
    out.error_number = 0;
    out.offset = 0;
    out.used = 0;
    if (text) text->clear();
}

void out_flush(OutBuffer& out)
{
    const std::string_view bytes(out.bytes, out.used);
    // Emptied even after a failure: out_put's loop needs the room to go on, or part would stay 0
    // forever.
    out.used = 0;
    if (out.error_number) return;  // the file is lost already: the bytes are dropped
    if (out.fd < 0) {
        out.text->append(bytes);
    } else if (!write_all(out.fd, bytes)) {
        out.error_number = errno;
    }
}

void out_put(OutBuffer& out, std::string_view bytes)
{
    // Counts dropped bytes too, so offsets don't depend on whether writes succeed.
    out.offset += bytes.size();
    while (!bytes.empty()) {
        if (out.used == sizeof out.bytes) out_flush(out);
        const size_t part = std::min(bytes.size(), sizeof out.bytes - out.used);
        std::memcpy(out.bytes + out.used, bytes.data(), part);
        out.used += part;
        bytes.remove_prefix(part);
    }
}

void out_number(OutBuffer& out, double value)
{
    char text[32];
    if (!std::isfinite(value)) {
        out_put(out, '0');  // the cut keeps these from here; a document stays well formed
        return;
    }
    // Whole numbers, the stream's own coordinates, without the formatter's cost.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        // The bound of 1e15 keeps this cast in range; -0.0 becomes 0 and loses its sign.
        long long whole = (long long)value;
        char* end = text + sizeof text;
        char* at = end;
        const bool negative = whole < 0;
        unsigned long long digits = negative ? 0ULL - (unsigned long long)whole : (unsigned long long)whole;
        do {
            *--at = char('0' + digits % 10);
            digits /= 10;
        } while (digits);
        if (negative) *--at = '-';
        out_put(out, std::string_view(at, size_t(end - at)));
        return;
    }
    int length = std::snprintf(text, sizeof text, "%.2f", value);
    if (length <= 0 || length >= int(sizeof text)) {
        out_put(out, '0');
        return;
    }
    while (text[length - 1] == '0') --length;
    // 2.999 prints as 3.00, is cut to "3." and ends as 3.
    if (text[length - 1] == '.') --length;
    // -0.001 prints as -0.00 and arrives here as -0.
    if (length == 2 && text[0] == '-' && text[1] == '0') {
        out_put(out, '0');
        return;
    }
    out_put(out, std::string_view(text, size_t(length)));
}
