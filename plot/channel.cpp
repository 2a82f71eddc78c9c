#include "plot/channel.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/screen/console.h"
#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "plot/plot_state.h"

namespace {

// The I/O test after a call: a failed operation stops the program, located at the
// return address of this test's own call. Each test is a call instruction of its own, so
// every open, prompt step and close has a location of its own.
[[gnu::noinline]] void io_test_call(int result)
{
    if (result != 0) {
        runtime_error(result, RUNTIME_CALLER_ADDRESS);
    }
}

// The empty asm after the call keeps it from becoming a tail call, which would move the
// location out into the caller's caller.
[[gnu::always_inline]] inline void io_test(int result)
{
    io_test_call(result);
    asm volatile("");
}

// What the handler of a terminating signal must know of the main path: a hand-over under
// way (whose bytes the handler cannot tell from the ones still to go), and the first
// signal that came during one.
struct ChannelSignalState {
    volatile sig_atomic_t handing_over;
    volatile sig_atomic_t pending_signal;
};

ChannelSignalState channel_signal;

// The buffer's bytes are stored before the count that makes the handler see them.
inline void publish() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// A terminating signal: what the buffer holds is handed over, the channel closed, and the
// program ends by the first signal. During a hand-over the main path finishes it first.
// The terminating signals stay blocked while the handler runs and up to the end, so a
// second one (a service manager's SIGTERM and then SIGHUP) cannot cut the hand-over short;
// a hand-over that cannot move is left only by SIGKILL.
void on_terminating_signal(int sig)
{
    const int saved_errno = errno;
    if (channel_signal.handing_over) {
        if (!channel_signal.pending_signal) channel_signal.pending_signal = sig;
        errno = saved_errno;
        return;
    }
    const int first = channel_signal.pending_signal ? int(channel_signal.pending_signal) : sig;
    const PlotChannel& ch = plot_state.plot_channel;
    if (ch.open) {
        device_hand_over_at_signal(ch.device, ch.buffer, ch.buffered);
    }
    runtime_end_by_signal(first);
}

// Hands the buffered bytes to the device; returns 0 or the error number. A terminating
// signal that came meanwhile ends the program here, once the bytes are out.
int hand_over(PlotChannel& ch)
{
    if (ch.buffered == 0) {
        return 0;
    }
    channel_signal.handing_over = 1;
    publish();
    const int result = device_write(ch.device, ch.buffer, ch.buffered);
    ch.buffered = 0;
    publish();
    channel_signal.handing_over = 0;
    if (const int sig = channel_signal.pending_signal) {
        ch.open = false;
        device_close(ch.device);
        runtime_end_by_signal(sig);
    }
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
        publish();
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

// Writes n in plain decimal at out, which has room for plot_integer_max_bytes; returns the
// number of bytes written.
size_t format_integer(int16_t n, uint8_t* out) { return size_t(plot_put_integer(out, n) - out); }

int append_integer(PlotChannel& ch, int16_t n)
{
    uint8_t digits[plot_integer_max_bytes];
    return append(ch, digits, format_integer(n, digits));
}

// GCC would turn the short copy loop of append_item back into a call of memcpy; clang
// has no such option.
#if defined(__clang__)
#define PLOT_KEEP_COPY_LOOPS
#else
#define PLOT_KEEP_COPY_LOOPS gnu::optimize("no-tree-loop-distribute-patterns"),
#endif

// One item into the buffer. While the item fits into the room that is left it is
// formatted straight into the buffer; one that would reach past the end goes through
// append, which hands the buffer over at exactly 128 bytes.
[[PLOT_KEEP_COPY_LOOPS gnu::always_inline]] inline int append_item(PlotChannel& ch, const PlotItem& item)
{
    const size_t room = plot_buffer_size - ch.buffered;
    uint8_t* at = ch.buffer + ch.buffered;
    switch (item.kind) {
    case PlotItem::Kind::text: {
        const size_t n = item.text.size();
        if (n >= room) {
            return append(ch, reinterpret_cast<const uint8_t*>(item.text.data()), n);
        }
        // The stream's texts are a few bytes each: a plain loop, not a call of memcpy.
        const char* text = item.text.data();
        for (size_t i = 0; i < n; ++i) at[i] = uint8_t(text[i]);
        ch.buffered = uint8_t(ch.buffered + n);
        return 0;
    }
    case PlotItem::Kind::integer:
        if (room <= plot_integer_max_bytes) {
            return append_integer(ch, item.number);
        }
        ch.buffered = uint8_t(ch.buffered + format_integer(item.number, at));
        return 0;
    case PlotItem::Kind::byte: {
        const uint8_t b = uint8_t(item.number);
        return append(ch, &b, 1);
    }
    }
    return 0;
}

// Hands over before it marks the channel closed, so that a signal meanwhile finds the
// bytes still in the buffer.
int close_channel(PlotChannel& ch)
{
    if (!ch.open) {
        return 0;
    }
    const int handed = hand_over(ch);
    ch.open = false;
    publish();
    const int closed = device_close(ch.device);
    return handed != 0 ? handed : closed;
}

void open_channel(PlotChannel& ch)
{
    static bool exit_procedures_set = false;
    io_test(device_open(ch.name.view(), ch.device));
    ch.buffered = 0;
    publish();
    ch.open = true;
    if (!exit_procedures_set) {
        exit_procedures_set = true;
        // Exit procedures run in the reverse order of their registration. This one is
        // registered at the first open, in init_plot_state, after the call log's flush and
        // the in-memory screen's PNG (both registered before the program starts): so the
        // normal end hands the channel's last bytes over first, while the log still
        // records its device calls, and only then writes the picture and flushes the log.
        // A terminating signal hands them over too (on_terminating_signal).
        std::atexit(close_plot_channel);
        runtime_catch_termination(on_terminating_signal);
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
        publish();
        ch.buffered = 0;
        device_close(ch.device);
    }
}

}  // namespace

void plot_file_name_given(Text255 name)
{
    plot_state.plot_file_name = name;
    plot_state.plot_file_given = true;
}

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
        // A name given before the run is the answer: then nothing is asked.
        if (st.plot_file_given) {
            record_quoted_line("command_line_plot_file", st.plot_file_name.view());
        } else {
            ask_plot_file_name(st);
        }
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

// The code location is worked out only for a stop: in WebAssembly it takes a walk of the stack.
[[gnu::noinline]] void plotter_write(std::initializer_list<PlotItem> items)
{
    PlotChannel& ch = plot_state.plot_channel;
    int result = ch.open ? 0 : 103;  // 103: file not open
    for (const PlotItem& item : items) {
        if (result != 0) {
            break;
        }
        result = append_item(ch, item);
    }
    if (result == 0 && ch.device.kind == DeviceKind::character) {
        result = hand_over(ch);
    }
    if (result != 0) {
        runtime_error(result, RUNTIME_CALLER_ADDRESS);
    }
}

// The code location, as plotter_write's, is worked out only for a stop.
[[gnu::noinline]] bool plotter_write_formatted(const uint8_t* bytes, size_t count)
{
    PlotChannel& ch = plot_state.plot_channel;
    if (!ch.open || ch.device.kind == DeviceKind::character) {
        return false;
    }
    const size_t room = plot_buffer_size - ch.buffered;
    if (count < room) {  // the buffer does not fill up: no hand-over
        std::memcpy(ch.buffer + ch.buffered, bytes, count);
        publish();
        ch.buffered = uint8_t(ch.buffered + count);
        return true;
    }
    if (const int result = append(ch, bytes, count)) {
        runtime_error(result, RUNTIME_CALLER_ADDRESS);
    }
    return true;
}

void close_plot_channel() { io_test(close_channel(plot_state.plot_channel)); }
