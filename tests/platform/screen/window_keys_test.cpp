// The window's keys onto ours: SDL's physical keys, the layout's characters, and the
// modifier state.
#include <gtest/gtest.h>

#include "platform/screen/window/window_keys.h"

namespace {

// The character wins when one of our keys carries it: the physical Q key with the character a
// gives Key::a. Otherwise the scancode decides: the physical 1 key with an ampersand still gives
// digit_1. Where neither leads to a key of ours, as for the GUI key, the result is Key::none.
TEST(WindowKeys, PhysicalKeyOrTheLayoutsCharacter)
{
    // Several rows share a result on purpose. Left and right Shift, Ctrl and Alt fall together,
    // and the two extra keys of non-US keyboards both count as backslash, although their
    // characters are # and <. The values 0xDF and 0xF6 are the sharp s and the o with umlaut,
    // since SDL uses the Unicode value as the keycode of a printable character. The keypad digits
    // have keycodes of their own, so SDLK_KP_1 must not end up as digit_1.
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        Key key;
    } cases[] = {
        {SDL_SCANCODE_A, SDLK_a, Key::a},
        {SDL_SCANCODE_Z, SDLK_z, Key::z},
        {SDL_SCANCODE_1, SDLK_1, Key::digit_1},
        {SDL_SCANCODE_0, SDLK_0, Key::digit_0},
        {SDL_SCANCODE_9, SDLK_9, Key::digit_9},
        // A layout that moves letters: the character on the key decides.
        {SDL_SCANCODE_Q, SDLK_a, Key::a},
        {SDL_SCANCODE_Y, SDLK_z, Key::z},
        {SDL_SCANCODE_SLASH, SDLK_MINUS, Key::minus},
        // A character that no key of ours has unshifted: the physical key decides.
        {SDL_SCANCODE_1, SDLK_AMPERSAND, Key::digit_1},
        {SDL_SCANCODE_MINUS, 0xDF, Key::minus},
        {SDL_SCANCODE_SEMICOLON, 0xF6, Key::semicolon},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, Key::enter},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, Key::escape},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, Key::backspace},
        {SDL_SCANCODE_TAB, SDLK_TAB, Key::tab},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, Key::space},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, Key::equals},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, Key::left_bracket},
        {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, Key::right_bracket},
        {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, Key::backslash},
        {SDL_SCANCODE_NONUSHASH, SDLK_HASH, Key::backslash},
        {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, Key::backslash},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, Key::apostrophe},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, Key::grave},
        {SDL_SCANCODE_COMMA, SDLK_COMMA, Key::comma},
        {SDL_SCANCODE_PERIOD, SDLK_PERIOD, Key::period},
        {SDL_SCANCODE_F1, SDLK_F1, Key::f1},
        {SDL_SCANCODE_F10, SDLK_F10, Key::f10},
        {SDL_SCANCODE_F12, SDLK_F12, Key::f12},
        {SDL_SCANCODE_HOME, SDLK_HOME, Key::home},
        {SDL_SCANCODE_UP, SDLK_UP, Key::up},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, Key::page_up},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, Key::left},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, Key::right},
        {SDL_SCANCODE_END, SDLK_END, Key::end},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, Key::down},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Key::page_down},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, Key::insert},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, Key::del},
        {SDL_SCANCODE_PAUSE, SDLK_PAUSE, Key::pause},
        // Keypad keys are never taken for the characters they carry.
        {SDL_SCANCODE_KP_0, SDLK_KP_0, Key::kp_0},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, Key::kp_1},
        {SDL_SCANCODE_KP_9, SDLK_KP_9, Key::kp_9},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, Key::kp_period},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, Key::kp_divide},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, Key::kp_multiply},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, Key::kp_minus},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, Key::kp_plus},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Key::kp_enter},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, Key::shift},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, Key::shift},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, Key::ctrl},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, Key::ctrl},
        {SDL_SCANCODE_LALT, SDLK_LALT, Key::alt},
        {SDL_SCANCODE_RALT, SDLK_RALT, Key::alt},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, Key::caps_lock},
        {SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, Key::num_lock},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, Key::none},
        {SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, Key::none},
        {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, Key::none},
    };
    // The enum values are cast to int so that a failure prints them as numbers. EXPECT lets the
    // loop go on, so one run shows all the rows that are wrong, each with its scancode.
    for (const auto& c : cases)
        EXPECT_EQ(int(window_key_of(c.scancode, c.keycode)), int(c.key)) << "scancode " << int(c.scancode);
}

// Checks each modifier bit alone, left and right separately, and then a mixture, to show that the
// bits are translated independently of one another.
TEST(WindowKeys, ModifierState)
{
    // The GUI, mode and scroll-lock bits have no counterpart here and must vanish without setting
    // anything. In the last row a left Shift, a right Ctrl and Num Lock together give exactly
    // three of our bits.
    const struct {
        uint16_t sdl_mod;
        uint8_t mods;
    } cases[] = {
        {KMOD_NONE, 0},
        {KMOD_LSHIFT, key_mod_shift},
        {KMOD_RSHIFT, key_mod_shift},
        {KMOD_LCTRL, key_mod_ctrl},
        {KMOD_RCTRL, key_mod_ctrl},
        {KMOD_LALT, key_mod_alt},
        {KMOD_RALT, key_mod_alt},
        {KMOD_CAPS, key_mod_caps_lock},
        {KMOD_NUM, key_mod_num_lock},
        {KMOD_LGUI | KMOD_MODE | KMOD_SCROLL, 0},
        {KMOD_LSHIFT | KMOD_RCTRL | KMOD_NUM, key_mod_shift | key_mod_ctrl | key_mod_num_lock},
    };
    // Compares the whole byte, so a bit set in excess fails just as a missing one does.
    for (const auto& c : cases) EXPECT_EQ(window_modifiers_of(c.sdl_mod), c.mods) << "mod " << c.sdl_mod;
}

}  // namespace
