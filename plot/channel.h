// The plot channel: where the plotter's commands go, and its one write operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/system/device.h"
#include "platform/base/text.h"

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
    PlotItem(const char (&s)[N]) : kind(Kind::text), number(0), text(s, N - 1) {}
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
// The normal end: hands over what the buffer holds and closes the channel; a failed
// hand-over stops the program. Runs as an exit procedure, once.
void close_plot_channel();
