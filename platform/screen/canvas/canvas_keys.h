// The page's keys onto the PC keyboard's: a KeyboardEvent's physical key code ("KeyA",
// "ArrowUp", ...) and its modifier state into our own key identifiers (platform/screen/keymap.h).
// Plain code with no browser call, so that the table is tested on every build.
#pragma once

#include <string_view>

#include "platform/screen/keymap.h"

// A key of the typing area that types a letter follows the layout: `layout_letter` is that
// letter (from KeyboardEvent.key, in lower case), or 0. Every other key goes by its
// physical position, so that Shift and a layout's other characters move no key onto another.
Key canvas_key_of(std::string_view code, char layout_letter);
