// The Win32 window's keys onto the PC keyboard's: a key message's scan code (its physical
// position, with the extended-key flag) and virtual-key code, and the layout's unshifted
// character, into our own key identifiers (platform/screen/keymap.h). Plain code without
// a Windows header, so that its table is tested on every machine.
#pragma once

#include <cstdint>

#include "platform/screen/keymap.h"

// The virtual-key codes that decide beside the scan code.
constexpr uint32_t win32_vk_cancel = 0x03;  // Ctrl+Pause
constexpr uint32_t win32_vk_pause = 0x13;
constexpr uint32_t win32_vk_numlock = 0x90;

// A key that carries a character follows the layout (layout_char, the key's unshifted
// character, or 0); every other key, and a character that no key of ours has, goes by the
// scan code. Pause and Num Lock share a scan code and are told apart by the virtual key.
Key win32_key_of(uint32_t virtual_key, uint32_t scan_code, bool extended, char layout_char);

uint8_t win32_modifiers_of(bool shift, bool ctrl, bool alt, bool caps_lock, bool num_lock);
