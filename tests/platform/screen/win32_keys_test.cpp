// The Win32 window's keys onto ours: the scan codes' physical keys, the extended keys, the
// virtual keys that decide beside them, the layout's characters and the modifier state.
#include <gtest/gtest.h>

#include "platform/screen/win32/win32_keys.h"

namespace {

// Virtual keys of the cases (winuser.h's values).
constexpr uint32_t vk_none = 0;
constexpr uint32_t vk_return = 0x0D;
constexpr uint32_t vk_home = 0x24;

TEST(Win32Keys, ScanCodeOrTheLayoutsCharacter)
{
    const struct {
        uint32_t virtual_key, scan;
        bool extended;
        char layout_char;
        Key key;
    } cases[] = {
        {'A', 0x1E, false, 'A', Key::a},
        {'Z', 0x2C, false, 'Z', Key::z},
        {'1', 0x02, false, '1', Key::digit_1},
        {'0', 0x0B, false, '0', Key::digit_0},
        {'M', 0x32, false, 'M', Key::m},
        // A layout that moves letters (German: Z where the US layout has Y).
        {'Z', 0x15, false, 'Z', Key::z},
        {'Y', 0x2C, false, 'Y', Key::y},
        // A character that no key of ours has unshifted: the physical key decides.
        {0xDB, 0x0C, false, '\xDF', Key::minus},
        {0xBF, 0x2B, false, '#', Key::backslash},
        {0, 0x1C, false, 0, Key::enter},
        {0, 0x01, false, 0, Key::escape},
        {0, 0x0E, false, 0, Key::backspace},
        {0, 0x0F, false, 0, Key::tab},
        {' ', 0x39, false, ' ', Key::space},
        {0, 0x3B, false, 0, Key::f1},
        {0, 0x44, false, 0, Key::f10},
        {0, 0x57, false, 0, Key::f11},
        {0, 0x58, false, 0, Key::f12},
        {0, 0x56, false, 0, Key::backslash},
        {0, 0x2A, false, 0, Key::shift},
        {0, 0x36, false, 0, Key::shift},
        {0, 0x1D, false, 0, Key::ctrl},
        {0, 0x1D, true, 0, Key::ctrl},
        {0, 0x38, false, 0, Key::alt},
        {0, 0x38, true, 0, Key::alt},
        {0, 0x3A, false, 0, Key::caps_lock},
        // The keypad without the extended flag, the cursor block with it.
        {vk_home, 0x47, false, 0, Key::kp_7},
        {vk_home, 0x47, true, 0, Key::home},
        {0, 0x48, true, 0, Key::up},
        {0, 0x49, true, 0, Key::page_up},
        {0, 0x4B, true, 0, Key::left},
        {0, 0x4C, false, 0, Key::kp_5},
        {0, 0x4D, true, 0, Key::right},
        {0, 0x4F, true, 0, Key::end},
        {0, 0x50, true, 0, Key::down},
        {0, 0x51, true, 0, Key::page_down},
        {0, 0x52, true, 0, Key::insert},
        {0, 0x53, true, 0, Key::del},
        {0, 0x52, false, 0, Key::kp_0},
        {0, 0x53, false, 0, Key::kp_period},
        {0, 0x4A, false, 0, Key::kp_minus},
        {0, 0x4E, false, 0, Key::kp_plus},
        {0, 0x37, false, 0, Key::kp_multiply},
        {0, 0x35, true, 0, Key::kp_divide},
        {0, 0x35, false, '/', Key::slash},
        {vk_return, 0x1C, true, 0, Key::kp_enter},
        // Pause and Num Lock share scan 0x45; Ctrl+Pause is the extended Scroll Lock.
        {win32_vk_pause, 0x45, false, 0, Key::pause},
        {win32_vk_numlock, 0x45, true, 0, Key::num_lock},
        {win32_vk_cancel, 0x46, true, 0, Key::pause},
        // Beyond the table and unknown extended keys: no key.
        {vk_none, 0x59, false, 0, Key::none},
        {vk_none, 0xFF, false, 0, Key::none},
        {vk_none, 0x5B, true, 0, Key::none},
        {vk_none, 0x46, false, 0, Key::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(win32_key_of(c.virtual_key, c.scan, c.extended, c.layout_char)), int(c.key))
            << "scan 0x" << std::hex << c.scan << (c.extended ? " extended" : "");
}

TEST(Win32Keys, Modifiers)
{
    EXPECT_EQ(win32_modifiers_of(false, false, false, false, false), 0);
    EXPECT_EQ(win32_modifiers_of(true, false, false, false, false), key_mod_shift);
    EXPECT_EQ(win32_modifiers_of(false, true, false, false, false), key_mod_ctrl);
    EXPECT_EQ(win32_modifiers_of(false, false, true, false, false), key_mod_alt);
    EXPECT_EQ(win32_modifiers_of(false, false, false, true, false), key_mod_caps_lock);
    EXPECT_EQ(win32_modifiers_of(false, false, false, false, true), key_mod_num_lock);
    EXPECT_EQ(win32_modifiers_of(true, true, true, true, true),
              key_mod_shift | key_mod_ctrl | key_mod_alt | key_mod_caps_lock | key_mod_num_lock);
}

// Through the key table: Ctrl+C and Ctrl+Pause in the window are the keyboard's break.
TEST(Win32Keys, CtrlCAndCtrlPauseBreak)
{
    const uint8_t ctrl = win32_modifiers_of(false, true, false, false, false);
    EXPECT_EQ(keymap_translate(win32_key_of('C', 0x2E, false, 'C'), ctrl).kind, PcKeyKind::ctrl_break);
    EXPECT_EQ(keymap_translate(win32_key_of(win32_vk_cancel, 0x46, true, 0), ctrl).kind, PcKeyKind::ctrl_break);
}

}  // namespace
