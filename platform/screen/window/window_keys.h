// The window's keys onto the PC keyboard's: SDL's physical keys and modifier state into
// our own key identifiers (platform/screen/keymap.h). No SDL call is made here.
#pragma once

#include <SDL2/SDL_keyboard.h>

#include "platform/screen/keymap.h"

// A key that carries a character follows the layout (SDL's key code, the key's unshifted
// character); every other key, and a character that no key of ours has, goes by the
// physical position (the scan code).
Key window_key_of(SDL_Scancode scancode, SDL_Keycode keycode);

uint8_t window_modifiers_of(uint16_t sdl_mod);
