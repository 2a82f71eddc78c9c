// The screen's shared core: the framebuffer that every backend shows and its palette. The
// hooks a backend supplies are in platform/screen/backend.h; the keyboard buffer they
// fill is platform/screen/keyboard.h.
#pragma once

#include <cstdint>

#include "platform/base/palette.h"

constexpr int screen_width = 640;
constexpr int screen_height = 480;

// Colour indices of the standard 16-colour palette, one byte per pixel.
struct Framebuffer {
    uint8_t pixels[screen_height][screen_width];
};

extern Framebuffer screen_framebuffer;

// The palette, screen_palette, is platform/base/palette.h.

// The texts drawn since graphics started or the screen was last cleared, in drawing
// order: what a backend can offer beside the pixels (the web page hands them to
// assistive technology). A text keeps its first 80 characters, the most a line of the
// screen shows; texts beyond the 16th are not kept.
constexpr int screen_text_count = 16;
constexpr int screen_text_length = 80;
struct ScreenText {
    int16_t x, y;
    uint8_t length;
    char text[screen_text_length];  // code page 437
};
struct ScreenTexts {
    int count;
    ScreenText lines[screen_text_count];
};
extern ScreenTexts screen_texts;
