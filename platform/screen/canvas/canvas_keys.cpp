/*
 * Turns a browser key code string into a Key, first by physical position and then, in the typing
 * area, by the letter the layout gives. Letters, digits and F-keys are computed from the string,
 * and other codes are searched for in a table. The arithmetic and the range tests depend on the
 * declaration order of Key, so reordering that enum changes results here. An unknown code ends as
 * Key::none, for which keymap_press buffers nothing.
 */
#include "platform/screen/canvas/canvas_keys.h"

#include <cstddef>

namespace {

struct CodeRow {
    std::string_view code;
    Key key;
};

// The KeyboardEvent.code values of the keys that are not letters, digits or F-keys. The
// intl keys of other layouts sit where the US layout has its backslash.
constexpr CodeRow code_rows[] = {
    {"Minus", Key::minus},
    {"Equal", Key::equals},
    {"BracketLeft", Key::left_bracket},
    {"BracketRight", Key::right_bracket},
    {"Backslash", Key::backslash},
    {"IntlBackslash", Key::backslash},
    {"IntlRo", Key::backslash},
    {"IntlYen", Key::backslash},
    {"Semicolon", Key::semicolon},
    {"Quote", Key::apostrophe},
    {"Backquote", Key::grave},
    {"Comma", Key::comma},
    {"Period", Key::period},
    {"Slash", Key::slash},
    {"Space", Key::space},
    {"Enter", Key::enter},
    {"Escape", Key::escape},
    {"Backspace", Key::backspace},
    {"Tab", Key::tab},
    {"Home", Key::home},
    {"ArrowUp", Key::up},
    {"PageUp", Key::page_up},
    {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},
    {"End", Key::end},
    {"ArrowDown", Key::down},
    {"PageDown", Key::page_down},
    {"Insert", Key::insert},
    {"Delete", Key::del},
    {"Pause", Key::pause},
    {"Numpad0", Key::kp_0},
    {"Numpad1", Key::kp_1},
    {"Numpad2", Key::kp_2},
    {"Numpad3", Key::kp_3},
    {"Numpad4", Key::kp_4},
    {"Numpad5", Key::kp_5},
    {"Numpad6", Key::kp_6},
    {"Numpad7", Key::kp_7},
    {"Numpad8", Key::kp_8},
    {"Numpad9", Key::kp_9},
    {"NumpadDecimal", Key::kp_period},
    {"NumpadDivide", Key::kp_divide},
    {"NumpadMultiply", Key::kp_multiply},
    {"NumpadSubtract", Key::kp_minus},
    {"NumpadAdd", Key::kp_plus},
    {"NumpadEnter", Key::kp_enter},
    {"ShiftLeft", Key::shift},
    {"ShiftRight", Key::shift},
    {"ControlLeft", Key::ctrl},
    {"ControlRight", Key::ctrl},
    {"AltLeft", Key::alt},
    {"AltRight", Key::alt},
    {"CapsLock", Key::caps_lock},
    {"NumLock", Key::num_lock},
};

// "KeyA".."KeyZ", "Digit0".."Digit9", "F1".."F12": the key, or none.
Key numbered_key(std::string_view code)
{
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return Key(int(Key::a) + (code[3] - 'A'));
    // Key declares digit_0 after digit_9, so zero needs its own case; "Digit3" gives digit_1 + 2,
    // which is digit_3.
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? Key::digit_0 : Key(int(Key::digit_1) + (code[5] - '1'));
    // At most two characters follow the F, so n stays below 100; "F12" gives 1, then 12, and so f1
    // + 11.
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int n = 0;
        for (const char c : code.substr(1)) {
            if (c < '0' || c > '9') return Key::none;
            n = n * 10 + (c - '0');
        }
        // The test for a leading zero refuses "F01", which would otherwise count as F1.
        if (n >= 1 && n <= 12 && code[1] != '0') return Key(int(Key::f1) + (n - 1));
    }
    return Key::none;
}

Key physical_key(std::string_view code)
{
    const Key numbered = numbered_key(code);
    if (numbered != Key::none) return numbered;
    for (const CodeRow& row : code_rows)
        if (row.code == code) return row.key;
    return Key::none;
}

// The range runs over letters, digits, punctuation and space. Key::none lies below it, so an
// unknown code never takes a layout letter.
bool is_character_key(Key key) { return key >= Key::a && key <= Key::space; }

}  // namespace

Key canvas_key_of(std::string_view code, char layout_letter)
{
    const Key physical = physical_key(code);
    // On a French layout "KeyQ" arrives with 'a' and becomes Key::a. With layout_letter 0 the
    // physical key stands.
    if (is_character_key(physical) && layout_letter >= 'a' && layout_letter <= 'z')
        return Key(int(Key::a) + (layout_letter - 'a'));
    return physical;
}
