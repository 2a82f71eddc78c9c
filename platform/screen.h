// The screen's shared core: the framebuffer that every backend draws into and the
// backend hooks chosen at link time (the keyboard buffer they fill is platform/keyboard.h).
#pragma once

#include <cstdint>

constexpr int screen_width = 640;
constexpr int screen_height = 480;

// Colour indices of the standard 16-colour palette, one byte per pixel.
struct Framebuffer {
    uint8_t pixels[screen_height][screen_width];
};

extern Framebuffer screen_framebuffer;

// RGB of the 16 colour indices (0 black, 1 blue, ..., 8 dark grey, ..., 15 white).
struct PaletteEntry {
    uint8_t r, g, b;
};
extern const PaletteEntry screen_palette[16];

// The texts drawn since graphics started or the screen was last cleared, in drawing
// order: what a backend can offer beside the pixels (the web page hands them to
// assistive technology). A text keeps its first 80 characters, the most a line of the
// screen shows; texts beyond the 16th are not kept.
constexpr int screen_text_count = 16;
constexpr int screen_text_length = 80;
struct ScreenText {
    int16_t x, y;
    uint8_t length;
    char text[screen_text_length]; // code page 437
};
struct ScreenTexts {
    int count;
    ScreenText lines[screen_text_count];
};
extern ScreenTexts screen_texts;

// Implemented once per backend (memory, window, canvas); one of them is linked into a program.
// Detection: false when there is no graphics hardware.
bool backend_detect(int16_t& driver, int16_t& mode);
// Graphics mode on: false when it could not start.
bool backend_start(int16_t driver, int16_t mode);
// Called whenever the keyboard is polled: shows what was drawn since the last call,
// handles the window's events and moves key presses into the keyboard buffer.
void backend_poll();
void backend_close();
// Called before the console reads a line from standard input: a backend whose standard
// input is fed from elsewhere (the web page's text field) waits there until the line is in.
void backend_console_input();
