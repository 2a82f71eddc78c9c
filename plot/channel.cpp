#include "plot/channel.h"

#include <cstdlib>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/runtime.h"
#include "plot/plot_state.h"

namespace {

// The code location of the function that calls it: a call of its own, so that no tail
// call can move the location out into the caller's caller.
[[gnu::noinline]] const void* code_location()
{
    return RUNTIME_CALLER_ADDRESS;
}

// The I/O test: a failed operation stops the program, located at the test after it.
[[gnu::always_inline]] inline void io_test(int result)
{
    if (result != 0) {
        runtime_error(result, code_location());
    }
}

// Hands the buffered bytes to the device; returns 0 or the error number.
int hand_over(PlotChannel& ch)
{
    if (ch.buffered == 0) {
        return 0;
    }
    const int result = device_write(ch.device, ch.buffer, ch.buffered);
    ch.buffered = 0;
    return result;
}

// Fills the buffer up to its end at a time and hands it over whenever it is full.
int append(PlotChannel& ch, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const size_t room = plot_buffer_size - ch.buffered;
        const size_t n = count < room ? count : room;
        for (size_t i = 0; i < n; ++i) {
            ch.buffer[ch.buffered + i] = bytes[i];
        }
        ch.buffered = uint8_t(ch.buffered + n);
        bytes += n;
        count -= n;
        if (ch.buffered == plot_buffer_size) {
            if (const int result = hand_over(ch)) {
                return result;
            }
        }
    }
    return 0;
}

int append_integer(PlotChannel& ch, int16_t n)
{
    char digits[8];
    int pos = int(sizeof digits);
    int32_t v = n < 0 ? -int32_t(n) : n;
    do {
        digits[--pos] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (n < 0) {
        digits[--pos] = '-';
    }
    return append(ch, reinterpret_cast<const uint8_t*>(digits + pos), sizeof digits - size_t(pos));
}

int close_channel(PlotChannel& ch)
{
    if (!ch.open) {
        return 0;
    }
    ch.open = false;
    const int handed = hand_over(ch);
    const int closed = device_close(ch.device);
    return handed != 0 ? handed : closed;
}

void open_channel(PlotChannel& ch)
{
    static bool exit_procedure_registered = false;
    io_test(device_open(ch.name.view(), ch.device));
    ch.open = true;
    ch.buffered = 0;
    if (!exit_procedure_registered) {
        exit_procedure_registered = true;
        // Exit procedures run in the reverse order of their registration. This one is
        // registered at the first open, in init_plot_state, after the call log's flush and
        // the in-memory screen's PNG (both registered before the program starts): so the
        // normal end hands the channel's last bytes over first, while the log still
        // records its device calls, and only then writes the picture and flushes the log.
        std::atexit(close_plot_channel);
    }
}

void ask_plot_file_name(PlotState& st)
{
    console_clear_screen();
    io_test(console_write_line(""));
    io_test(console_write_line(""));
    io_test(console_write_line(" Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:"));
    io_test(console_write(" z.B.: A:\\logar1.dat:   "));
    io_test(console_read_line(st.plot_file_name));
}

// The channel that a new name replaces receives nothing more: what its buffer holds is
// dropped, and its handle is given back.
void release_channel(PlotChannel& ch)
{
    if (ch.open) {
        ch.open = false;
        ch.buffered = 0;
        device_close(ch.device);
    }
}

}  // namespace

void select_plot_channel(int16_t kind)
{
    PlotState& st = plot_state;
    PlotChannel& ch = st.plot_channel;
    switch (kind) {
    case plot_channel_serial:
        release_channel(ch);
        text_assign("COM1", ch.name);
        break;
    case plot_channel_parallel:
        release_channel(ch);
        text_assign("Lpt1", ch.name);
        break;
    case plot_channel_file:
        // A name given on the command line is the answer: then nothing is asked.
        if (!command_line_plot_file(st.plot_file_name)) ask_plot_file_name(st);
        release_channel(ch);
        ch.name = st.plot_file_name;
        break;
    default:
        // The same name again: what was written is handed over, then a file is emptied.
        io_test(close_channel(ch));
        break;
    }
    open_channel(ch);
}

[[gnu::noinline]] void plotter_write(std::initializer_list<PlotItem> items)
{
    const void* caller = RUNTIME_CALLER_ADDRESS;
    PlotChannel& ch = plot_state.plot_channel;
    int result = ch.open ? 0 : 103;  // 103: file not open
    for (const PlotItem& item : items) {
        if (result != 0) {
            break;
        }
        switch (item.kind) {
        case PlotItem::Kind::text:
            result = append(ch, reinterpret_cast<const uint8_t*>(item.text.data()), item.text.size());
            break;
        case PlotItem::Kind::integer:
            result = append_integer(ch, item.number);
            break;
        case PlotItem::Kind::byte: {
            const uint8_t b = uint8_t(item.number);
            result = append(ch, &b, 1);
            break;
        }
        }
    }
    if (result == 0 && ch.device.kind == DeviceKind::character) {
        result = hand_over(ch);
    }
    if (result != 0) {
        runtime_error(result, caller);
    }
}

void close_plot_channel()
{
    io_test(close_channel(plot_state.plot_channel));
}
