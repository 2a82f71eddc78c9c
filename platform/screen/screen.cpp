// The screen's shared core: the framebuffer and the graphics operations of
// platform/screen/graph.h. Backends only show the framebuffer and fill the keyboard buffer.
#include "platform/screen/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/screen/backend.h"
#include "platform/screen/font.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/system/fp_traps.h"
#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"

Framebuffer screen_framebuffer;
ScreenTexts screen_texts;

namespace {

// Started graphics draws in white by default, as the usual graphics layers do.
constexpr uint8_t default_color = 15;
constexpr int16_t max_color = 15;
constexpr uint16_t aspect_unit = 10000;  // square pixels

struct GraphState {
    bool started;
    uint8_t color;
    int16_t x, y;  // current position
};

GraphState graph;

// A call's log line without its result: the head, with the text quoted after it.
struct CallLine {
    char head[64];
};

CallLine call_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
CallLine call_line(const char* format, ...)
{
    CallLine line;
    line.head[0] = '\0';
    if (!record_active()) return line;  // drawing without a log formats nothing
    va_list args;
    const FpTrapsMasked masked;  // the C library's formatting
    va_start(args, format);
    std::vsnprintf(line.head, sizeof line.head, format, args);
    va_end(args);
    return line;
}

// The call's log line, where there is a log: without one its text is not even measured.
inline void record_call(const CallLine& call)
{
    if (record_active()) record_line(call.head);
}

// Ends the program when graphics has not started; the log line names the failed call.
void require_graphics(const CallLine& call, std::string_view text = {}, bool has_text = false)
{
    if (graph.started) return;
    char head[80];
    {
        const FpTrapsMasked masked;
        std::snprintf(head, sizeof head, "bgi_error %s", call.head);
    }
    if (has_text)
        record_quoted_line(head, text);
    else
        record_line(head);
    static const char message[] = "BGI Error: Graphics not initialized (use InitGraph)\n";
    system_write_all(1, message, sizeof message - 1);
    runtime_say_failure(runtime_graphics_stop);  // why, as the backend found it
    runtime_halt(1);
}

void plot(int32_t x, int32_t y)
{
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height) screen_framebuffer.pixels[y][x] = graph.color;
}

bool on_screen(int32_t x, int32_t y) { return x >= 0 && x < screen_width && y >= 0 && y < screen_height; }

// Pixel k (0 to major) of a line lies q minor steps from its start, where q and the
// remainder r are the quotient and the remainder of (2 minor k + major - 1) / (2 major):
// Bresenham's loop below draws exactly these pixels. One step of k moves the remainder by
// 2 minor; it takes the diagonal step where the remainder passes a multiple of 2 major.

// floor(2^32 / n) for every major extent n of a line on the screen (0 for n = 0): a load in
// place of a division.
struct Reciprocals {
    uint64_t below[screen_width];
};

constexpr Reciprocals make_reciprocals()
{
    Reciprocals r{};
    for (int n = 1; n < screen_width; ++n) r.below[n] = (uint64_t(1) << 32) / uint64_t(n);
    return r;
}

constexpr Reciprocals reciprocals = make_reciprocals();

// A line whose ends are both on the screen, so that every pixel is: no test a pixel, and no
// branch a step. Pixel k's minor offset q is floor(t), t = (2 minor k + major - 1) / (2 major),
// taken from a 32-bit fixed-point fraction f that approximates frac(t) from above, and
// whose carry (or borrow) is the diagonal step. The line is drawn from both ends at once,
// two independent chains: the front from pixel 0 up, f starting at F and growing by
// S = minor ceil(2^32 / major); the back from pixel major down, where frac(t) is the same
// (major - 1) / (2 major), f starting at F as well and shrinking by minor floor(2^32 / major).
// F exceeds its value by less than 2 units of 2^-32, and each step moves f by less than
// minor units more (front) or less (back) than the exact fraction does, so f stays above
// frac(t) by less than 2 + k major <= 2 + 639 * 639 units, while t is never closer than
// 1 / (2 major) >= 2^32 / 1278 units below the next whole number: floor is exact. A
// diagonal line takes the diagonal step every time.
void line_on_screen(ptrdiff_t start, ptrdiff_t end, int32_t major, int32_t minor, ptrdiff_t major_step,
                    ptrdiff_t minor_step, uint8_t color)
{
    uint8_t* const pixels = reinterpret_cast<uint8_t*>(&screen_framebuffer);
    const ptrdiff_t diagonal = major_step + minor_step;
    const uint64_t below = reciprocals.below[major];  // floor(2^32 / major)
    const uint64_t above = below + (below * uint64_t(major) != uint64_t(1) << 32);
    const bool all_diagonal = minor == major;
    const uint32_t up = all_diagonal ? 0 : uint32_t(uint64_t(minor) * above);
    const uint32_t down = all_diagonal ? 0 : uint32_t(uint64_t(minor) * below);
    const ptrdiff_t straight = all_diagonal ? diagonal : major_step;
    const uint32_t first = uint32_t((uint64_t(1) << 31) - (above >> 1) + 1);
    uint32_t f = first, g = first;
    ptrdiff_t p = start, q = end;
    uint32_t pairs = uint32_t(major + 1) / 2;  // pixel pairs: one from each end
#if defined(__x86_64__)
    if (pairs != 0) {
        ptrdiff_t d, e;
        asm volatile(
            "1:\n\t"
            "movb %[c], (%[px],%[p])\n\t"
            "movb %[c], (%[px],%[q])\n\t"
            "movq %[st], %[d]\n\t"
            "movq %[st], %[e]\n\t"
            "addl %[up], %[f]\n\t"
            "cmovcq %[dg], %[d]\n\t"
            "subl %[down], %[g]\n\t"
            "cmovcq %[dg], %[e]\n\t"
            "addq %[d], %[p]\n\t"
            "subq %[e], %[q]\n\t"
            "decl %[n]\n\t"
            "jnz 1b"
            : [p] "+r"(p), [q] "+r"(q), [f] "+r"(f), [g] "+r"(g), [n] "+r"(pairs), [d] "=&r"(d), [e] "=&r"(e)
            : [c] "q"(color), [px] "r"(pixels), [st] "r"(straight), [dg] "r"(diagonal), [up] "r"(up), [down] "r"(down)
            : "cc", "memory");
    }
#else
    for (; pairs > 0; --pairs) {
        pixels[p] = color;
        pixels[q] = color;
        const uint32_t next_f = f + up;
        p += next_f < f ? diagonal : straight;
        f = next_f;
        q -= g < down ? diagonal : straight;
        g -= down;
    }
#endif
    if ((major & 1) == 0) pixels[p] = color;  // the middle pixel of an odd count
}

// Bresenham's line. The end points are put in order along the major axis first, so a
// line and its reverse cover the same pixels; at an exact tie the minor step waits.
// A line with an end off the screen is clipped pixel by pixel, in 32-bit arithmetic, so
// nothing wraps.
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2;
    int32_t dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const bool steep = dy > dx;
    if (steep ? y1 > y2 : x1 > x2) {
        int32_t t = x1;
        x1 = x2;
        x2 = t;
        t = y1;
        y1 = y2;
        y2 = t;
    }
    int32_t major = steep ? dy : dx;
    int32_t minor = steep ? dx : dy;
    const int32_t step = steep ? (x2 >= x1 ? 1 : -1) : (y2 >= y1 ? 1 : -1);
    if (on_screen(x1, y1) && on_screen(x2, y2)) {
        const ptrdiff_t major_step = steep ? screen_width : 1;
        const ptrdiff_t minor_step = steep ? step : step * screen_width;
        line_on_screen(y1 * screen_width + x1, y2 * screen_width + x2, major, minor, major_step, minor_step,
                       graph.color);
        return;
    }
    int32_t err = 2 * minor - major;
    int32_t x = x1, y = y1;
    for (int32_t i = 0; i <= major; ++i) {
        plot(x, y);
        if (err > 0) {
            if (steep)
                x += step;
            else
                y += step;
            err -= 2 * major;
        }
        err += 2 * minor;
        if (steep)
            ++y;
        else
            ++x;
    }
}

void keep_text(int16_t x, int16_t y, std::string_view text)
{
    if (screen_texts.count == screen_text_count) return;
    ScreenText& kept = screen_texts.lines[screen_texts.count++];
    kept.x = x;
    kept.y = y;
    kept.length = uint8_t(text.size() < size_t(screen_text_length) ? text.size() : size_t(screen_text_length));
    std::memcpy(kept.text, text.data(), kept.length);
}

}  // namespace

void graph_detect(int16_t& driver, int16_t& mode)
{
    if (backend_detect(driver, mode)) {
        keyboard_catch_console_break(false);
    } else {
        driver = graph_driver_none;
        mode = 0;
    }
    record_format("detect %d %d", driver, mode);
}

void graph_start(int16_t& driver, int16_t& mode, std::string_view path)
{
    // Graphics loads no driver files here, so the path is only logged.
    if (driver >= 0 && backend_start(driver, mode)) {
        graph = {true, default_color, 0, 0};
        std::memset(&screen_framebuffer, 0, sizeof screen_framebuffer);
        screen_texts.count = 0;
    } else {
        graph.started = false;
        driver = graph_driver_none;
    }
    record_quoted_line(call_line("start %d %d", driver, mode).head, path);
}

// The screen limits and the aspect ratio are fixed properties of the screen, given
// whether or not graphics has started.
int16_t graph_max_x()
{
    record_format("max_x %d", screen_width - 1);
    return screen_width - 1;
}

int16_t graph_max_y()
{
    record_format("max_y %d", screen_height - 1);
    return screen_height - 1;
}

void graph_aspect_ratio(uint16_t& xasp, uint16_t& yasp)
{
    xasp = aspect_unit;
    yasp = aspect_unit;
    record_format("aspect_ratio %u %u", xasp, yasp);
}

int16_t graph_max_color()
{
    require_graphics(call_line("max_color"));
    record_format("max_color %d", max_color);
    return max_color;
}

void graph_clear()
{
    const CallLine call = call_line("clear");
    require_graphics(call);
    std::memset(&screen_framebuffer, 0, sizeof screen_framebuffer);
    screen_texts.count = 0;
    graph.x = 0;
    graph.y = 0;
    record_call(call);
}

// Colour numbers beyond the palette wrap to its 16 entries.
void graph_set_color(int16_t color)
{
    if (graph.started && !record_active()) {  // no log line to make, no stop to report
        graph.color = uint8_t(color & max_color);
        return;
    }
    const CallLine call = call_line("set_color %d", color);
    require_graphics(call);
    graph.color = uint8_t(color & max_color);
    record_call(call);
}

void graph_move_to(int16_t x, int16_t y)
{
    const CallLine call = call_line("move_to %d %d", x, y);
    require_graphics(call);
    graph.x = x;
    graph.y = y;
    record_call(call);
}

void graph_line_to(int16_t x, int16_t y)
{
    const CallLine call = call_line("line_to %d %d", x, y);
    require_graphics(call);
    draw_line(graph.x, graph.y, x, y);
    graph.x = x;
    graph.y = y;
    record_call(call);
}

void graph_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    if (graph.started && !record_active()) {  // no log line to make, no stop to report
        draw_line(x1, y1, x2, y2);
        return;
    }
    const CallLine call = call_line("line %d %d %d %d", x1, y1, x2, y2);
    require_graphics(call);
    draw_line(x1, y1, x2, y2);
    record_call(call);
}

// The position is left where it was.
void graph_text_at(int16_t x, int16_t y, std::string_view text)
{
    const CallLine call = call_line("text_at %d %d", x, y);
    require_graphics(call, text, true);
    int32_t left = x;
    for (const char c : text) {
        const uint8_t* glyph = font8x8[static_cast<unsigned char>(c)];
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyph[row] & (0x80 >> col)) plot(left + col, int32_t(y) + row);
        left += 8;
    }
    keep_text(x, y, text);
    record_quoted_line(call.head, text);
}

void graph_close()
{
    if (graph.started) backend_close();
    graph.started = false;
    record_line("close");
}
