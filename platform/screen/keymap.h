// The PC keyboard as a program reads it: our own identifiers of the physical keys, and
// the one table that turns a key pressed with its modifiers into the codes a PC's
// keyboard buffer holds. A window backend maps its toolkit's keys onto these.
#pragma once

#include <cstdint>

// The keys, named after the US PC layout. Left and right modifiers are one key each.
// clang-format off
enum class Key : uint8_t {
    none,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9, digit_0,
    minus, equals, left_bracket, right_bracket, backslash, semicolon, apostrophe, grave,
    comma, period, slash, space,
    enter, escape, backspace, tab,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    home, up, page_up, left, right, end, down, page_down, insert, del,
    pause,
    kp_0, kp_1, kp_2, kp_3, kp_4, kp_5, kp_6, kp_7, kp_8, kp_9, kp_period,
    kp_divide, kp_multiply, kp_minus, kp_plus, kp_enter,
    shift, ctrl, alt, caps_lock, num_lock,
    count
};
// clang-format on

// Modifier bits: the keys held, and the lock states.
constexpr uint8_t key_mod_shift = 1;
constexpr uint8_t key_mod_ctrl = 2;
constexpr uint8_t key_mod_alt = 4;
constexpr uint8_t key_mod_caps_lock = 8;
constexpr uint8_t key_mod_num_lock = 16;

enum class PcKeyKind : uint8_t { none, character, extended, ctrl_break };

// What one key press puts into the keyboard buffer: nothing, a character, the pair
// (0, scan code), or a Ctrl-Break.
struct PcKey {
    PcKeyKind kind;
    uint8_t code;
};

// Alt wins over Ctrl, Ctrl over Shift. Caps Lock shifts the letters only; Num Lock turns
// the keypad's digit keys into digits (Shift turns them back into cursor keys).
PcKey keymap_translate(Key key, uint8_t modifiers);

// The key whose unshifted character is c (a to z, digits, punctuation, space), or none:
// lets a backend follow the layout for the keys that carry a character.
Key keymap_key_of_char(char c);

// The key press into the keyboard buffer (platform/screen/keyboard.h).
void keymap_press(Key key, uint8_t modifiers);
