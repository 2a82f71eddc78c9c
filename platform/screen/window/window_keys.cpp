/*
 * Turns SDL keyboard input into the program's own Key values and modifier bits. A key is first
 * identified by its position on the keyboard, from the scancode; for a character key the active
 * layout's keycode may then replace that answer, so letters follow the user's layout while other
 * keys stay tied to their place. Modifiers are translated separately, and no state is kept between
 * calls.
 */
#include "platform/screen/window/window_keys.h"

namespace {

Key key_of_scancode(SDL_Scancode sc)
{
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Key(int(Key::a) + (sc - SDL_SCANCODE_A));
    // SDL numbers the digit row 1 to 9 and then 0, so 0 has offset 9 and Key must list its digits
    // in that same order from digit_1.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return Key(int(Key::digit_1) + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return Key(int(Key::f1) + (sc - SDL_SCANCODE_F1));
    // SDL places keypad 0 after keypad 9, outside this run, so the switch handles it.
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return Key(int(Key::kp_1) + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
    case SDL_SCANCODE_RETURN: return Key::enter;
    case SDL_SCANCODE_ESCAPE: return Key::escape;
    case SDL_SCANCODE_BACKSPACE: return Key::backspace;
    case SDL_SCANCODE_TAB: return Key::tab;
    case SDL_SCANCODE_SPACE: return Key::space;
    case SDL_SCANCODE_MINUS: return Key::minus;
    case SDL_SCANCODE_EQUALS: return Key::equals;
    case SDL_SCANCODE_LEFTBRACKET: return Key::left_bracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::right_bracket;
    case SDL_SCANCODE_BACKSLASH: return Key::backslash;
    case SDL_SCANCODE_NONUSHASH: return Key::backslash;
    case SDL_SCANCODE_SEMICOLON: return Key::semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::apostrophe;
    case SDL_SCANCODE_GRAVE: return Key::grave;
    case SDL_SCANCODE_COMMA: return Key::comma;
    case SDL_SCANCODE_PERIOD: return Key::period;
    case SDL_SCANCODE_SLASH: return Key::slash;
    case SDL_SCANCODE_NONUSBACKSLASH: return Key::backslash;
    case SDL_SCANCODE_HOME: return Key::home;
    case SDL_SCANCODE_UP: return Key::up;
    case SDL_SCANCODE_PAGEUP: return Key::page_up;
    case SDL_SCANCODE_LEFT: return Key::left;
    case SDL_SCANCODE_RIGHT: return Key::right;
    case SDL_SCANCODE_END: return Key::end;
    case SDL_SCANCODE_DOWN: return Key::down;
    case SDL_SCANCODE_PAGEDOWN: return Key::page_down;
    case SDL_SCANCODE_INSERT: return Key::insert;
    case SDL_SCANCODE_DELETE: return Key::del;
    case SDL_SCANCODE_PAUSE: return Key::pause;
    case SDL_SCANCODE_KP_0: return Key::kp_0;
    case SDL_SCANCODE_KP_PERIOD: return Key::kp_period;
    case SDL_SCANCODE_KP_DIVIDE: return Key::kp_divide;
    case SDL_SCANCODE_KP_MULTIPLY: return Key::kp_multiply;
    case SDL_SCANCODE_KP_MINUS: return Key::kp_minus;
    case SDL_SCANCODE_KP_PLUS: return Key::kp_plus;
    case SDL_SCANCODE_KP_ENTER: return Key::kp_enter;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return Key::shift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return Key::ctrl;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return Key::alt;
    case SDL_SCANCODE_CAPSLOCK: return Key::caps_lock;
    case SDL_SCANCODE_NUMLOCKCLEAR: return Key::num_lock;
    default: return Key::none;
    }
}

// Depends on the declaration order of Key: an enumerator added between a and space becomes subject
// to the layout lookup.
bool is_character_key(Key key) { return key >= Key::a && key <= Key::space; }

}  // namespace

Key window_key_of(SDL_Scancode scancode, SDL_Keycode keycode)
{
    const Key physical = key_of_scancode(scancode);
    // The bounds keep the cast to char lossless. On a German layout the key right of L gives 0xF6,
    // which is over 126, so it stays Key::semicolon by position.
    if (is_character_key(physical) && keycode > ' ' && keycode < 127) {
        const Key by_layout = keymap_key_of_char(char(keycode));
        if (by_layout != Key::none) return by_layout;
    }
    return physical;
}

uint8_t window_modifiers_of(uint16_t sdl_mod)
{
    uint8_t mods = 0;
    // SDL's mask covers the left and right keys, so either one sets the bit.
    if (sdl_mod & KMOD_SHIFT) mods |= key_mod_shift;
    if (sdl_mod & KMOD_CTRL) mods |= key_mod_ctrl;
    if (sdl_mod & KMOD_ALT) mods |= key_mod_alt;
    if (sdl_mod & KMOD_CAPS) mods |= key_mod_caps_lock;
    if (sdl_mod & KMOD_NUM) mods |= key_mod_num_lock;
    return mods;
}
