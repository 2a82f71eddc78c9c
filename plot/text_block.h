// A block of text lines in the upper-left corner of the picture.
#pragma once

#include <cstdint>

#include "platform/base/text.h"

constexpr int text_block_lines = 10;

struct TextBlock {
    Text80 lines[text_block_lines];
};

// Shows the first count lines (none below 1, at most the block's ten) on the screen at
// x = 1, rows 0, 10, 20, ...; with plotter output on also as labels.
void show_text_block(TextBlock block, int16_t count);
