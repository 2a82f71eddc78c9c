// The page's keys onto ours: KeyboardEvent.code values, the layout's letters, and what the
// key table then puts into the keyboard buffer.
#include <gtest/gtest.h>

#include <bitset>

#include "platform/screen/canvas/canvas_keys.h"

namespace {

// A code and the key expected for it when no letter is passed along, so the code alone decides.
struct CodeCase {
    const char* code;
    Key key;
};

// Every key of ours, by the code a US keyboard sends for it.
// clang-format off
constexpr CodeCase us_codes[] = {
    {"KeyA", Key::a}, {"KeyB", Key::b}, {"KeyC", Key::c}, {"KeyD", Key::d}, {"KeyE", Key::e},
    {"KeyF", Key::f}, {"KeyG", Key::g}, {"KeyH", Key::h}, {"KeyI", Key::i}, {"KeyJ", Key::j},
    {"KeyK", Key::k}, {"KeyL", Key::l}, {"KeyM", Key::m}, {"KeyN", Key::n}, {"KeyO", Key::o},
    {"KeyP", Key::p}, {"KeyQ", Key::q}, {"KeyR", Key::r}, {"KeyS", Key::s}, {"KeyT", Key::t},
    {"KeyU", Key::u}, {"KeyV", Key::v}, {"KeyW", Key::w}, {"KeyX", Key::x}, {"KeyY", Key::y},
    {"KeyZ", Key::z},
    {"Digit1", Key::digit_1}, {"Digit2", Key::digit_2}, {"Digit3", Key::digit_3},
    {"Digit4", Key::digit_4}, {"Digit5", Key::digit_5}, {"Digit6", Key::digit_6},
    {"Digit7", Key::digit_7}, {"Digit8", Key::digit_8}, {"Digit9", Key::digit_9},
    {"Digit0", Key::digit_0},
    {"Minus", Key::minus}, {"Equal", Key::equals}, {"BracketLeft", Key::left_bracket},
    {"BracketRight", Key::right_bracket}, {"Backslash", Key::backslash},
    {"Semicolon", Key::semicolon}, {"Quote", Key::apostrophe}, {"Backquote", Key::grave},
    {"Comma", Key::comma}, {"Period", Key::period}, {"Slash", Key::slash}, {"Space", Key::space},
    {"Enter", Key::enter}, {"Escape", Key::escape}, {"Backspace", Key::backspace}, {"Tab", Key::tab},
    {"F1", Key::f1}, {"F2", Key::f2}, {"F3", Key::f3}, {"F4", Key::f4}, {"F5", Key::f5},
    {"F6", Key::f6}, {"F7", Key::f7}, {"F8", Key::f8}, {"F9", Key::f9}, {"F10", Key::f10},
    {"F11", Key::f11}, {"F12", Key::f12},
    {"Home", Key::home}, {"ArrowUp", Key::up}, {"PageUp", Key::page_up}, {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right}, {"End", Key::end}, {"ArrowDown", Key::down},
    {"PageDown", Key::page_down}, {"Insert", Key::insert}, {"Delete", Key::del},
    {"Pause", Key::pause},
    {"Numpad0", Key::kp_0}, {"Numpad1", Key::kp_1}, {"Numpad2", Key::kp_2}, {"Numpad3", Key::kp_3},
    {"Numpad4", Key::kp_4}, {"Numpad5", Key::kp_5}, {"Numpad6", Key::kp_6}, {"Numpad7", Key::kp_7},
    {"Numpad8", Key::kp_8}, {"Numpad9", Key::kp_9}, {"NumpadDecimal", Key::kp_period},
    {"NumpadDivide", Key::kp_divide}, {"NumpadMultiply", Key::kp_multiply},
    {"NumpadSubtract", Key::kp_minus}, {"NumpadAdd", Key::kp_plus}, {"NumpadEnter", Key::kp_enter},
    {"ShiftLeft", Key::shift}, {"ShiftRight", Key::shift}, {"ControlLeft", Key::ctrl},
    {"ControlRight", Key::ctrl}, {"AltLeft", Key::alt}, {"AltRight", Key::alt},
    {"CapsLock", Key::caps_lock}, {"NumLock", Key::num_lock},
};
// clang-format on

TEST(CanvasKeys, EveryKeyHasItsCode)
{
    // One bit for each value of Key below count. A key added to the enum without a row in us_codes
    // leaves its bit clear and fails the test. Several codes may share a key, as ShiftLeft and
    // ShiftRight do; they set the same bit. The values must stay below count, since bitset::set
    // throws beyond its size.
    std::bitset<size_t(Key::count)> seen;
    for (const CodeCase& c : us_codes) {
        EXPECT_EQ(canvas_key_of(c.code, 0), c.key) << c.code;
        seen.set(size_t(c.key));
    }
    // Key::none is the answer for codes that are not ours, so no row of us_codes stands for it and
    // its bit is set by hand.
    seen.set(size_t(Key::none));
    EXPECT_TRUE(seen.all()) << "a key of ours that no code reaches";
}

// The keys that only other keyboards have share the backslash. The rest pins down how strictly a
// code is matched: the whole string counts, upper and lower case differ, and a known beginning is
// not enough. F1 is a key, but F01 and F1x are not; the function keys end at F12, so F13 gives
// none; KeyAA and Digit10 have one character too many.
TEST(CanvasKeys, OtherKeysOfOtherKeyboards)
{
    // clang-format off
    const CodeCase cases[] = {
        {"IntlBackslash", Key::backslash}, {"IntlRo", Key::backslash}, {"IntlYen", Key::backslash},
        // Not ours, or not codes at all.
        {"MetaLeft", Key::none}, {"ContextMenu", Key::none}, {"Unidentified", Key::none}, {"", Key::none},
        {"F0", Key::none}, {"F13", Key::none}, {"F01", Key::none}, {"F1x", Key::none}, {"Key", Key::none},
        {"KeyAA", Key::none}, {"Keya", Key::none}, {"Digit", Key::none}, {"Digit10", Key::none},
        {"keya", Key::none}, {"arrowup", Key::none},
    };
    // clang-format on
    for (const CodeCase& c : cases) EXPECT_EQ(canvas_key_of(c.code, 0), c.key) << c.code;
}

// The second argument of canvas_key_of is the letter the layout typed. A small letter wins over
// the code for keys in the typing area, even where the US keyboard has punctuation: Semicolon with
// 'm' gives Key::m. With 0, a digit or a capital the code decides, so KeyA with '1' stays Key::a.
// Codes outside that area ignore the letter, so Numpad1 with 'a' stays Key::kp_1.
TEST(CanvasKeys, KeysThatTypeALetterFollowTheLayout)
{
    const struct {
        const char* code;
        char letter;
        Key key;
    } cases[] = {
        {"KeyY", 'z', Key::z},       // German: Y and Z swapped
        {"KeyQ", 'a', Key::a},       // French: A where the US keyboard has Q
        {"Semicolon", 'm', Key::m},  // French: M beside L
        {"KeyA", 'a', Key::a},
        {"KeyA", 0, Key::a},  // no letter typed (a dead key, a composition)
        // Keys outside the typing area keep their meaning whatever they typed.
        {"Numpad1", 'a', Key::kp_1},
        {"Enter", 'a', Key::enter},
        {"F1", 'a', Key::f1},
        // No letter at all is taken from a character that is not one.
        {"KeyA", '1', Key::a},
        {"KeyA", 'A', Key::a},
    };
    for (const auto& c : cases) EXPECT_EQ(canvas_key_of(c.code, c.letter), c.key) << c.code << " " << c.letter;
}

// Takes both steps in a row: the code becomes a Key, and keymap_translate turns that and the
// modifiers into what the keyboard buffer receives. Different keys may meet in one result: ArrowUp
// and Numpad8 without Num Lock both give extended 72, and C and Pause with Ctrl both give
// ctrl_break. Pause alone gives nothing, and neither does a modifier key, even with its own
// modifier bit set.
TEST(CanvasKeys, WhatTheKeyTableMakesOfThem)
{
    const struct {
        const char* code;
        uint8_t modifiers;
        // The expected kind and code. Both are compared, so the code must be 0 where the kind is
        // none or ctrl_break.
        PcKey pc;
    } cases[] = {
        {"KeyA", 0, {PcKeyKind::character, 'a'}},
        {"KeyA", key_mod_shift, {PcKeyKind::character, 'A'}},
        {"ArrowUp", 0, {PcKeyKind::extended, 72}},
        {"F1", 0, {PcKeyKind::extended, 59}},
        {"Enter", 0, {PcKeyKind::character, 13}},
        {"KeyC", key_mod_ctrl, {PcKeyKind::ctrl_break, 0}},
        {"Pause", key_mod_ctrl, {PcKeyKind::ctrl_break, 0}},
        {"Pause", 0, {PcKeyKind::none, 0}},
        {"ShiftLeft", key_mod_shift, {PcKeyKind::none, 0}},
        {"ControlRight", key_mod_ctrl, {PcKeyKind::none, 0}},
        {"Numpad8", 0, {PcKeyKind::extended, 72}},  // Num Lock off
        {"Numpad8", key_mod_num_lock, {PcKeyKind::character, '8'}},
    };
    for (const auto& c : cases) {
        // The letter is 0, so the row's code picks the key and capitals can come only from the
        // modifiers: KeyA gives 'a', and 'A' with shift.
        const PcKey pc = keymap_translate(canvas_key_of(c.code, 0), c.modifiers);
        EXPECT_EQ(pc.kind, c.pc.kind) << c.code;
        EXPECT_EQ(pc.code, c.pc.code) << c.code;
    }
}

}  // namespace
