/*
 * Turns a key message's codes into one key identifier, and five key states into a modifier mask.
 * The lookup starts from the virtual key for Pause and Num Lock, then takes the physical position
 * from one of two scan code tables, and lets the layout's character replace that where it names a
 * key. Nothing is kept between calls.
 */
#include "platform/screen/win32/win32_keys.h"

namespace {

// The scan codes of set 1, at the positions of the US PC layout; 0 where no key of ours is.
// clang-format off
constexpr Key scan_keys[0x59] = {
    Key::none, Key::escape,
    Key::digit_1, Key::digit_2, Key::digit_3, Key::digit_4, Key::digit_5, Key::digit_6, Key::digit_7,
    Key::digit_8, Key::digit_9, Key::digit_0, Key::minus, Key::equals, Key::backspace, Key::tab,
    Key::q, Key::w, Key::e, Key::r, Key::t, Key::y, Key::u, Key::i, Key::o, Key::p,              // 0x10
    Key::left_bracket, Key::right_bracket, Key::enter, Key::ctrl,
    Key::a, Key::s, Key::d, Key::f, Key::g, Key::h, Key::j, Key::k, Key::l,                      // 0x1E
    Key::semicolon, Key::apostrophe, Key::grave, Key::shift, Key::backslash,
    Key::z, Key::x, Key::c, Key::v, Key::b, Key::n, Key::m,                                      // 0x2C
    Key::comma, Key::period, Key::slash, Key::shift, Key::kp_multiply, Key::alt, Key::space,
    Key::caps_lock,
    Key::f1, Key::f2, Key::f3, Key::f4, Key::f5, Key::f6, Key::f7, Key::f8, Key::f9, Key::f10,   // 0x3B
    Key::num_lock, Key::none,
    Key::kp_7, Key::kp_8, Key::kp_9, Key::kp_minus, Key::kp_4, Key::kp_5, Key::kp_6, Key::kp_plus,  // 0x47
    Key::kp_1, Key::kp_2, Key::kp_3, Key::kp_0, Key::kp_period,
    Key::none, Key::none, Key::backslash, Key::f11, Key::f12,                                    // 0x54
};
// clang-format on

// The keys of the extended set (the E0 prefix) that differ from the plain ones.
Key extended_key_of(uint32_t scan)
{
    switch (scan) {
    case 0x1C: return Key::kp_enter;
    // The right Ctrl gives the same identifier as the left one; so does Alt below.
    case 0x1D: return Key::ctrl;
    case 0x35: return Key::kp_divide;
    case 0x38: return Key::alt;
    case 0x46: return Key::pause;  // Ctrl+Pause comes as the extended Scroll Lock
    case 0x47: return Key::home;
    case 0x48: return Key::up;
    case 0x49: return Key::page_up;
    case 0x4B: return Key::left;
    case 0x4D: return Key::right;
    case 0x4F: return Key::end;
    case 0x50: return Key::down;
    case 0x51: return Key::page_down;
    case 0x52: return Key::insert;
    case 0x53: return Key::del;
    // No fall back to the plain table: extended 0x2A gives none, not shift.
    default: return Key::none;
    }
}

// Depends on the order of Key's enumerators: moving one across a or space changes which keys
// follow the layout.
bool is_character_key(Key key) { return key >= Key::a && key <= Key::space; }

}  // namespace

Key win32_key_of(uint32_t virtual_key, uint32_t scan_code, bool extended, char layout_char)
{
    // Must precede the table lookup, where plain 0x45 is always num_lock and extended 0x45 is
    // none.
    if (virtual_key == win32_vk_pause || virtual_key == win32_vk_cancel) return Key::pause;
    if (virtual_key == win32_vk_numlock) return Key::num_lock;
    Key physical = Key::none;
    if (extended)
        physical = extended_key_of(scan_code);
    else if (scan_code < sizeof scan_keys / sizeof scan_keys[0])
        physical = scan_keys[scan_code];
    // The bounds also drop 0, the mark for no character.
    if (is_character_key(physical) && layout_char > ' ' && layout_char < 127) {
        // MapVirtualKeyW reports letters in upper case. On a German layout scan code 0x15 is y by
        // position, but 'Z' becomes 'z' and gives Key::z.
        const char lower = layout_char >= 'A' && layout_char <= 'Z' ? char(layout_char - 'A' + 'a') : layout_char;
        const Key by_layout = keymap_key_of_char(lower);
        if (by_layout != Key::none) return by_layout;
    }
    return physical;
}

// For the locks the caller passes the toggled state, for the others whether the key is held down.
uint8_t win32_modifiers_of(bool shift, bool ctrl, bool alt, bool caps_lock, bool num_lock)
{
    return uint8_t((shift ? key_mod_shift : 0) | (ctrl ? key_mod_ctrl : 0) | (alt ? key_mod_alt : 0) |
                   (caps_lock ? key_mod_caps_lock : 0) | (num_lock ? key_mod_num_lock : 0));
}
