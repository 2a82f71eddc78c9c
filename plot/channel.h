// The plot channel: where the plotter's commands go, and its one write operation.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/base/text.h"
#include "platform/system/device.h"

constexpr int plot_buffer_size = 128;

// A text output channel: its name, the device it is open on, and its 128-byte buffer.
struct PlotChannel {
    Text255 name;
    bool open;
    Device device;
    uint8_t buffered;
    uint8_t buffer[plot_buffer_size];
};

// A single byte item of a write, written unchanged (the labels end with ETX).
struct PlotByte {
    uint8_t value;
};

// One item of a write: a text, a signed 16-bit integer in plain decimal, or a single byte.
struct PlotItem {
    enum class Kind : uint8_t { text, integer, byte };
    Kind kind;
    int16_t number;
    std::string_view text;

    // A literal's length is known where it is written: no strlen at run time.
    template <size_t N>
    PlotItem(const char (&s)[N]) : kind(Kind::text), number(0), text(s, N - 1)
    {
    }
    PlotItem(std::string_view s) : kind(Kind::text), number(0), text(s) {}
    PlotItem(int16_t n) : kind(Kind::integer), number(n), text() {}
    PlotItem(PlotByte b) : kind(Kind::byte), number(b.value), text() {}
};

constexpr int16_t plot_channel_serial = 0;
constexpr int16_t plot_channel_parallel = 1;
constexpr int16_t plot_channel_file = 2;
// Any other kind keeps the name: the channel is closed, handing over what it holds, and
// opened again, which empties a file.
constexpr int16_t plot_channel_reopen = 3;

// Names the channel by kind (0 serial port, 1 parallel port, 2 file asked at the console,
// other: name unchanged) and opens it for writing; a failure stops the program.
void select_plot_channel(int16_t kind);
// The plot file's name, given before the run (the plot program's command line): the
// channel of kind 2 takes it as the console's answer, and nothing is asked.
void plot_file_name_given(Text255 name);
// Appends the items in order, hands the buffer to a character device, then runs the I/O
// test: a failed write stops the program.
void plotter_write(std::initializer_list<PlotItem> items);
// One or more whole writes, formatted by the caller as consecutive bytes, appended to a
// channel open on a regular file, which hands the buffer over only when it is full, just as
// the same writes through plotter_write would. Returns false, having done nothing, when
// the channel is not such a channel; then the caller makes the writes with plotter_write.
// A failed hand-over stops the program.
bool plotter_write_formatted(const uint8_t* bytes, size_t count);

// Room to format a write of at most `most` bytes straight into the buffer of ch: where its
// free bytes begin, when ch is open on a regular file and more than `most` bytes are free,
// so that the write cannot fill the buffer (a full buffer is handed over at once);
// otherwise nullptr, and the write goes through plotter_write_formatted.
inline uint8_t* plot_channel_room(PlotChannel& ch, size_t most)
{
    if (!ch.open || ch.device.kind == DeviceKind::character || size_t(plot_buffer_size - ch.buffered) <= most) {
        return nullptr;
    }
    return ch.buffer + ch.buffered;
}

// The bytes formatted from plot_channel_room's pointer up to end join the buffer: stored
// before the count that lets a signal's handler hand them over.
inline void plot_channel_take(PlotChannel& ch, const uint8_t* end)
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    ch.buffered = uint8_t(end - ch.buffer);
}

// The most bytes one integer item can take: "-32768".
constexpr size_t plot_integer_max_bytes = 6;

// n in plain decimal at out, which has room for plot_integer_max_bytes; returns the end.
inline uint8_t* plot_put_integer(uint8_t* out, int16_t n)
{
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint32_t v = uint16_t(n);
    if (n < 0) {
        *out++ = '-';
        v = uint32_t(-int32_t(n));
    }
    if (v < 100) {
        if (v < 10) {
            *out = uint8_t('0' + v);
            return out + 1;
        }
        std::memcpy(out, pairs + 2 * v, 2);
        return out + 2;
    }
    if (v < 10000) {
        const uint32_t high = v / 100, low = v % 100;
        if (high < 10) {
            *out = uint8_t('0' + high);
            std::memcpy(out + 1, pairs + 2 * low, 2);
            return out + 3;
        }
        std::memcpy(out, pairs + 2 * high, 2);
        std::memcpy(out + 2, pairs + 2 * low, 2);
        return out + 4;
    }
    const uint32_t rest = v % 10000;
    *out = uint8_t('0' + v / 10000);
    std::memcpy(out + 1, pairs + 2 * (rest / 100), 2);
    std::memcpy(out + 3, pairs + 2 * (rest % 100), 2);
    return out + 5;
}

// The normal end: hands over what the buffer holds and closes the channel; a failed
// hand-over stops the program. Runs as an exit procedure, once.
void close_plot_channel();
