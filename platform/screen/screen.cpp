// The screen's shared core: the framebuffer, the palette and the graphics operations of
// platform/screen/graph.h. Backends only show the framebuffer and fill the keyboard buffer.
#include "platform/screen/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/screen/font.h"
#include "platform/system/fp_traps.h"
#include "platform/screen/backend.h"
#include "platform/screen/graph.h"
#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"

Framebuffer screen_framebuffer;
ScreenTexts screen_texts;

const PaletteEntry screen_palette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

// Started graphics draws in white by default, as the usual graphics layers do.
constexpr uint8_t default_color = 15;
constexpr int16_t max_color = 15;
constexpr uint16_t aspect_unit = 10000; // square pixels

struct GraphState {
    bool started;
    uint8_t color;
    int16_t x, y; // current position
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
    runtime_write_all(1, message, sizeof message - 1);
    runtime_say_failure(runtime_graphics_stop);  // why, as the backend found it
    runtime_halt(1);
}

void plot(int32_t x, int32_t y)
{
    if (x >= 0 && x < screen_width && y >= 0 && y < screen_height)
        screen_framebuffer.pixels[y][x] = graph.color;
}

bool on_screen(int32_t x, int32_t y)
{
    return x >= 0 && x < screen_width && y >= 0 && y < screen_height;
}

// Pixel k (0 to major) of a line lies q minor steps from its start, where q and the
// remainder r are the quotient and the remainder of (2 minor k + major - 1) / (2 major):
// Bresenham's loop below draws exactly these pixels. One step of k moves the remainder by
// 2 minor; it takes the diagonal step where the remainder passes a multiple of 2 major.

// k + 1: the diagonal step when r - (2 major - 2 minor) is not negative, which is then
// the new remainder; otherwise r + 2 minor. Both candidates are ready before the test and
// a conditional move picks them, so the direction is nothing to predict.
inline void step_forward(ptrdiff_t& p, int32_t& rem, ptrdiff_t straight_p, ptrdiff_t diagonal_p,
                         int32_t two_minor, int32_t rest)
{
    ptrdiff_t next_p = p + straight_p;
    const ptrdiff_t alt_p = p + diagonal_p;
    int32_t next_r = rem + two_minor;
    const int32_t alt_r = rem - rest;
#if defined(__x86_64__)
    asm("testl %[ar], %[ar]\n\tcmovnsl %[ar], %[nr]\n\tcmovnsq %[ap], %[np]"
        : [nr] "+r"(next_r), [np] "+r"(next_p)
        : [ar] "r"(alt_r), [ap] "r"(alt_p)
        : "cc");
#else
    if (alt_r >= 0) {
        next_r = alt_r;
        next_p = alt_p;
    }
#endif
    p = next_p;
    rem = next_r;
}

// k - 1: the diagonal step when r - 2 minor is negative, the new remainder being then
// r + (2 major - 2 minor); otherwise r - 2 minor.
inline void step_backward(ptrdiff_t& p, int32_t& rem, ptrdiff_t straight_p, ptrdiff_t diagonal_p,
                          int32_t two_minor, int32_t rest)
{
    ptrdiff_t next_p = p - straight_p;
    const ptrdiff_t alt_p = p - diagonal_p;
    int32_t next_r = rem - two_minor;
    const int32_t alt_r = rem + rest;
#if defined(__x86_64__)
    asm("testl %[nr], %[nr]\n\tcmovsl %[ar], %[nr]\n\tcmovsq %[ap], %[np]"
        : [nr] "+r"(next_r), [np] "+r"(next_p)
        : [ar] "r"(alt_r), [ap] "r"(alt_p)
        : "cc");
#else
    if (next_r < 0) {
        next_r = alt_r;
        next_p = alt_p;
    }
#endif
    p = next_p;
    rem = next_r;
}

// A line whose ends are both on the screen, so that every pixel is: no test a pixel.
// It is drawn from both ends at once, two independent chains of remainders that meet in
// the middle. Offsets count bytes from the framebuffer's first pixel.
void line_on_screen(ptrdiff_t start, ptrdiff_t end, int32_t major, int32_t minor,
                    ptrdiff_t major_step, ptrdiff_t minor_step, uint8_t color)
{
    uint8_t* const pixels = reinterpret_cast<uint8_t*>(&screen_framebuffer);
    const ptrdiff_t diagonal_step = major_step + minor_step;
    const int32_t two_minor = 2 * minor, rest = 2 * major - 2 * minor;
    int32_t front_rem = major - 1;  // at pixel 0
    int32_t back_rem = major - 1;   // at pixel major: 2 minor major is a multiple of 2 major
    ptrdiff_t front = start;
    ptrdiff_t back = end;
    for (int32_t both = (major + 1) / 2; both > 0; --both) {
        pixels[front] = color;
        pixels[back] = color;
        step_forward(front, front_rem, major_step, diagonal_step, two_minor, rest);
        step_backward(back, back_rem, major_step, diagonal_step, two_minor, rest);
    }
    if ((major & 1) == 0) pixels[front] = color;  // the middle pixel of an odd count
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
        int32_t t = x1; x1 = x2; x2 = t;
        t = y1; y1 = y2; y2 = t;
    }
    int32_t major = steep ? dy : dx;
    int32_t minor = steep ? dx : dy;
    const int32_t step = steep ? (x2 >= x1 ? 1 : -1) : (y2 >= y1 ? 1 : -1);
    if (on_screen(x1, y1) && on_screen(x2, y2)) {
        const ptrdiff_t major_step = steep ? screen_width : 1;
        const ptrdiff_t minor_step = steep ? step : step * screen_width;
        line_on_screen(y1 * screen_width + x1, y2 * screen_width + x2, major, minor, major_step,
                       minor_step, graph.color);
        return;
    }
    int32_t err = 2 * minor - major;
    int32_t x = x1, y = y1;
    for (int32_t i = 0; i <= major; ++i) {
        plot(x, y);
        if (err > 0) {
            if (steep) x += step; else y += step;
            err -= 2 * major;
        }
        err += 2 * minor;
        if (steep) ++y; else ++x;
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

} // namespace

void graph_detect(int16_t& driver, int16_t& mode)
{
    if (!backend_detect(driver, mode)) {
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
    record_line(call.head);
}

// Colour numbers beyond the palette wrap to its 16 entries.
void graph_set_color(int16_t color)
{
    const CallLine call = call_line("set_color %d", color);
    require_graphics(call);
    graph.color = uint8_t(color & max_color);
    record_line(call.head);
}

void graph_move_to(int16_t x, int16_t y)
{
    const CallLine call = call_line("move_to %d %d", x, y);
    require_graphics(call);
    graph.x = x;
    graph.y = y;
    record_line(call.head);
}

void graph_line_to(int16_t x, int16_t y)
{
    const CallLine call = call_line("line_to %d %d", x, y);
    require_graphics(call);
    draw_line(graph.x, graph.y, x, y);
    graph.x = x;
    graph.y = y;
    record_line(call.head);
}

void graph_line(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    const CallLine call = call_line("line %d %d %d %d", x1, y1, x2, y2);
    require_graphics(call);
    draw_line(x1, y1, x2, y2);
    record_line(call.head);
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
