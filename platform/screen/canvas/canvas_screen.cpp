// The canvas backend of the screen: the framebuffer shown in a web page's canvas, and a
// PC keyboard fed from the page's key events. The page (platform/screen/canvas/page/) owns the
// canvas, the key queue and the console area; this side only converts and waits.
//
// The program runs on the page's only thread, so every wait yields to the browser
// (Asyncify's emscripten_sleep): that is when the page paints and key events arrive.
#include <emscripten.h>

#include <cstdint>

#include "platform/screen/backend.h"
#include "platform/screen/canvas/canvas_keys.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keymap.h"
#include "platform/screen/screen.h"

namespace {

// Between two empty polls of the final wait, and while the page waits for a typed line.
constexpr int poll_pause_ms = 10;
constexpr int code_size = 32;

struct CanvasState {
    bool shown;  // the picture has been presented
    char code[code_size];
    uint8_t rgba[screen_height][screen_width][4];
};

CanvasState canvas;

// The page's side (page.js): Module.page.
EM_JS(void, page_present, (const uint8_t* rgba, int width, int height),
      { Module.page.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height); });

// The next key event: its KeyboardEvent.code into `code`; returns the modifier bits
// (platform/screen/keymap.h) and, shifted by 8, the letter it typed; -1 when there is none.
EM_JS(int, page_next_key, (char* code, int size), {
    const key = Module.page.nextKey();
    if (!key) return -1;
    stringToUTF8(key.code, code, size);
    return key.modifiers | (key.letter << 8);
});

// One text the picture holds, in code page 437 bytes, for the page to give to assistive
// technology beside the pixels.
EM_JS(void, page_text, (int x, int y, const char* text, int length),
      { Module.page.text(x, y, HEAPU8.slice(text, text + length)); });

// The keys pressed while the picture was drawn have been taken: the wait has begun.
EM_JS(void, page_waiting, (), { Module.page.waiting(); });
EM_JS(void, page_ask_line, (), { Module.page.askLine(); });
EM_JS(int, page_line_ready, (), { return Module.page.lineReady() ? 1 : 0; });

void present()
{
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            const PaletteEntry& colour = screen_palette[screen_framebuffer.pixels[y][x] & 15];
            uint8_t* pixel = canvas.rgba[y][x];
            pixel[0] = colour.r;
            pixel[1] = colour.g;
            pixel[2] = colour.b;
            pixel[3] = 255;
        }
    for (int i = 0; i < screen_texts.count; ++i) {
        const ScreenText& kept = screen_texts.lines[i];
        page_text(kept.x, kept.y, kept.text, kept.length);
    }
    page_present(&canvas.rgba[0][0][0], screen_width, screen_height);
}

// Moves the page's queued key events into the keyboard buffer; true when there was one.
bool take_keys()
{
    bool any = false;
    for (;;) {
        const int packed = page_next_key(canvas.code, code_size);
        if (packed < 0) return any;
        any = true;
        const char letter = char(packed >> 8 & 0xFF);
        keymap_press(canvas_key_of(canvas.code, letter), uint8_t(packed & 0xFF));
    }
}

}  // namespace

bool backend_detect(int16_t& driver, int16_t& mode)
{
    driver = graph_driver_vga;
    mode = graph_mode_vga_hi;
    return true;
}

bool backend_start(int16_t driver, int16_t mode) { return driver == graph_driver_vga && mode == graph_mode_vga_hi; }

// The first poll comes after the drawing: the picture is presented, and the browser gets
// its turn at once, so that it paints the frame and hands over the keys pressed while the
// picture was drawn (the wait drops them). Any later poll that finds no key sleeps.
void backend_poll()
{
    if (!canvas.shown) {
        canvas.shown = true;
        present();
        emscripten_sleep(0);
        take_keys();
        page_waiting();
        return;
    }
    if (!take_keys() && !keyboard_has_key()) emscripten_sleep(poll_pause_ms);
}

// The picture stays on the page when the program ends.
void backend_close() {}

// The page has no terminal: no Ctrl+C comes as a signal, and the page's keys break.
const bool backend_console_break = false;

// The line comes from the page's text field; standard input hands it over once it is there.
void backend_console_input()
{
    page_ask_line();
    while (!page_line_ready()) emscripten_sleep(poll_pause_ms);
}
