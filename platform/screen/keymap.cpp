// The key table: one row per key, with what it gives plain, with Shift, with Ctrl and
// with Alt, as a PC's BIOS with an enhanced keyboard puts it into the keyboard buffer.
#include "platform/screen/keymap.h"

#include <cstddef>

#include "platform/screen/keyboard.h"

namespace {

constexpr PcKey N{PcKeyKind::none, 0};
constexpr PcKey BRK{PcKeyKind::ctrl_break, 0};
// Takes an int so that rows can mix character literals and control codes; the value must fit in 0
// to 255, as the cast would silently cut anything larger.
constexpr PcKey C(int code) { return {PcKeyKind::character, uint8_t(code)}; }
constexpr PcKey E(int scan) { return {PcKeyKind::extended, uint8_t(scan)}; }

// A press uses exactly one of the four columns, so a combination such as Ctrl+Shift has no entry
// of its own.
struct KeyRow {
    Key key;
    PcKey plain, shift, ctrl, alt;
};

// Ctrl+C is the keyboard's break as Ctrl+Break is; Ctrl+2 gives the NUL character, which
// reads as the extended pair (0, 3). Alt with a digit or a keypad key types nothing here
// (the keypad's Alt+number entry is not modelled).
constexpr KeyRow key_rows[] = {
    {Key::none, N, N, N, N},
    {Key::a, C('a'), C('A'), C(1), E(30)},
    {Key::b, C('b'), C('B'), C(2), E(48)},
    {Key::c, C('c'), C('C'), BRK, E(46)},
    {Key::d, C('d'), C('D'), C(4), E(32)},
    {Key::e, C('e'), C('E'), C(5), E(18)},
    {Key::f, C('f'), C('F'), C(6), E(33)},
    {Key::g, C('g'), C('G'), C(7), E(34)},
    {Key::h, C('h'), C('H'), C(8), E(35)},
    {Key::i, C('i'), C('I'), C(9), E(23)},
    {Key::j, C('j'), C('J'), C(10), E(36)},
    {Key::k, C('k'), C('K'), C(11), E(37)},
    {Key::l, C('l'), C('L'), C(12), E(38)},
    {Key::m, C('m'), C('M'), C(13), E(50)},
    {Key::n, C('n'), C('N'), C(14), E(49)},
    {Key::o, C('o'), C('O'), C(15), E(24)},
    {Key::p, C('p'), C('P'), C(16), E(25)},
    {Key::q, C('q'), C('Q'), C(17), E(16)},
    {Key::r, C('r'), C('R'), C(18), E(19)},
    {Key::s, C('s'), C('S'), C(19), E(31)},
    {Key::t, C('t'), C('T'), C(20), E(20)},
    {Key::u, C('u'), C('U'), C(21), E(22)},
    {Key::v, C('v'), C('V'), C(22), E(47)},
    {Key::w, C('w'), C('W'), C(23), E(17)},
    {Key::x, C('x'), C('X'), C(24), E(45)},
    {Key::y, C('y'), C('Y'), C(25), E(21)},
    {Key::z, C('z'), C('Z'), C(26), E(44)},
    {Key::digit_1, C('1'), C('!'), N, E(120)},
    {Key::digit_2, C('2'), C('@'), E(3), E(121)},
    {Key::digit_3, C('3'), C('#'), N, E(122)},
    {Key::digit_4, C('4'), C('$'), N, E(123)},
    {Key::digit_5, C('5'), C('%'), N, E(124)},
    {Key::digit_6, C('6'), C('^'), C(30), E(125)},
    {Key::digit_7, C('7'), C('&'), N, E(126)},
    {Key::digit_8, C('8'), C('*'), N, E(127)},
    {Key::digit_9, C('9'), C('('), N, E(128)},
    {Key::digit_0, C('0'), C(')'), N, E(129)},
    {Key::minus, C('-'), C('_'), C(31), E(130)},
    {Key::equals, C('='), C('+'), N, E(131)},
    {Key::left_bracket, C('['), C('{'), C(27), E(26)},
    {Key::right_bracket, C(']'), C('}'), C(29), E(27)},
    {Key::backslash, C('\\'), C('|'), C(28), E(43)},
    {Key::semicolon, C(';'), C(':'), N, E(39)},
    {Key::apostrophe, C('\''), C('"'), N, E(40)},
    {Key::grave, C('`'), C('~'), N, E(41)},
    {Key::comma, C(','), C('<'), N, E(51)},
    {Key::period, C('.'), C('>'), N, E(52)},
    {Key::slash, C('/'), C('?'), N, E(53)},
    {Key::space, C(' '), C(' '), C(' '), C(' ')},
    {Key::enter, C(13), C(13), C(10), E(28)},
    {Key::escape, C(27), C(27), C(27), E(1)},
    {Key::backspace, C(8), C(8), C(127), E(14)},
    {Key::tab, C(9), E(15), E(148), E(165)},
    {Key::f1, E(59), E(84), E(94), E(104)},
    {Key::f2, E(60), E(85), E(95), E(105)},
    {Key::f3, E(61), E(86), E(96), E(106)},
    {Key::f4, E(62), E(87), E(97), E(107)},
    {Key::f5, E(63), E(88), E(98), E(108)},
    {Key::f6, E(64), E(89), E(99), E(109)},
    {Key::f7, E(65), E(90), E(100), E(110)},
    {Key::f8, E(66), E(91), E(101), E(111)},
    {Key::f9, E(67), E(92), E(102), E(112)},
    {Key::f10, E(68), E(93), E(103), E(113)},
    {Key::f11, E(133), E(135), E(137), E(139)},
    {Key::f12, E(134), E(136), E(138), E(140)},
    {Key::home, E(71), E(71), E(119), E(151)},
    {Key::up, E(72), E(72), E(141), E(152)},
    {Key::page_up, E(73), E(73), E(132), E(153)},
    {Key::left, E(75), E(75), E(115), E(155)},
    {Key::right, E(77), E(77), E(116), E(157)},
    {Key::end, E(79), E(79), E(117), E(159)},
    {Key::down, E(80), E(80), E(145), E(160)},
    {Key::page_down, E(81), E(81), E(118), E(161)},
    {Key::insert, E(82), E(82), E(146), E(162)},
    {Key::del, E(83), E(83), E(147), E(163)},
    {Key::pause, N, N, BRK, N},
    // Keypad digits: the plain column is with Num Lock on, the shift column with it off.
    {Key::kp_0, C('0'), E(82), E(146), N},
    {Key::kp_1, C('1'), E(79), E(117), N},
    {Key::kp_2, C('2'), E(80), E(145), N},
    {Key::kp_3, C('3'), E(81), E(118), N},
    {Key::kp_4, C('4'), E(75), E(115), N},
    {Key::kp_5, C('5'), N, E(143), N},
    {Key::kp_6, C('6'), E(77), E(116), N},
    {Key::kp_7, C('7'), E(71), E(119), N},
    {Key::kp_8, C('8'), E(72), E(141), N},
    {Key::kp_9, C('9'), E(73), E(132), N},
    {Key::kp_period, C('.'), E(83), E(147), N},
    {Key::kp_divide, C('/'), C('/'), E(149), E(164)},
    {Key::kp_multiply, C('*'), C('*'), E(150), E(55)},
    {Key::kp_minus, C('-'), C('-'), E(142), E(74)},
    {Key::kp_plus, C('+'), C('+'), E(144), E(78)},
    {Key::kp_enter, C(13), C(13), C(10), E(166)},
    {Key::shift, N, N, N, N},
    {Key::ctrl, N, N, N, N},
    {Key::alt, N, N, N, N},
    {Key::caps_lock, N, N, N, N},
    {Key::num_lock, N, N, N, N},
};

// Key::count is the last enumerator, so its value is the number of keys with none included. A
// missing row would let keymap_translate index past the end of the table.
static_assert(sizeof key_rows / sizeof key_rows[0] == size_t(Key::count), "one row per key");

// Evaluated at compile time, this finds swapped or duplicated rows, which the size check above
// lets through.
constexpr bool rows_in_key_order()
{
    for (size_t i = 0; i < size_t(Key::count); ++i)
        if (key_rows[i].key != Key(i)) return false;
    return true;
}
// keymap_translate uses the key as the row index and never looks at the row's key field, so a row
// out of place would give another key's codes.
static_assert(rows_in_key_order(), "row i is the row of key i");

bool is_letter(Key key) { return key >= Key::a && key <= Key::z; }
// The period belongs here because it too changes with Num Lock, to Delete. The keypad's operators
// and Enter are left out: their plain and shift columns are equal.
bool is_keypad_digit(Key key) { return key >= Key::kp_0 && key <= Key::kp_period; }

}  // namespace

// Picks the key's row, then one column of it. The lock states matter only when neither Alt nor
// Ctrl is held.
PcKey keymap_translate(Key key, uint8_t modifiers)
{
    // Guards the table index against Key::count and any larger value cast to Key. Key::none passes
    // and gets N from row 0.
    if (key >= Key::count) return N;
    const KeyRow& row = key_rows[size_t(key)];
    // The order of these two returns sets the priority: Ctrl+Alt+C gives the extended code 46 and
    // not a break.
    if (modifiers & key_mod_alt) return row.alt;
    if (modifiers & key_mod_ctrl) return row.ctrl;
    bool shifted = (modifiers & key_mod_shift) != 0;
    // Caps Lock inverts Shift instead of forcing it, so both together give the small letter: for
    // Key::a, modifiers 1 + 8 end in the plain column, 'a'.
    if (is_letter(key) && (modifiers & key_mod_caps_lock)) shifted = !shifted;
    // The plain column holds the digits, so Num Lock off has to flip the choice. For kp_7,
    // modifiers 0 give scan code 71, 16 gives '7', 16 + 1 gives 71 again, and Shift alone gives
    // '7'.
    if (is_keypad_digit(key) && !(modifiers & key_mod_num_lock)) shifted = !shifted;
    return shifted ? row.shift : row.plain;
}

// Searches the plain column, so a capital or a shifted sign such as '!' gives Key::none; a caller
// must pass the unshifted character.
Key keymap_key_of_char(char c)
{
    // Stopping at Key::space keeps the keypad out, so '-' finds Key::minus and not kp_minus.
    // Comparing the code without the kind is enough because every plain entry in this range is a
    // character. The cast matters where char is signed: a byte above 127 would otherwise compare
    // as a negative number.
    for (size_t i = size_t(Key::a); i <= size_t(Key::space); ++i)
        if (key_rows[i].plain.code == uint8_t(c)) return Key(i);
    return Key::none;
}

// Translates one press and hands the result to the keyboard buffer. Shift, Ctrl, Alt and the lock
// keys translate to nothing themselves; they act through the modifiers passed with other keys.
void keymap_press(Key key, uint8_t modifiers)
{
    const PcKey pc = keymap_translate(key, modifiers);
    switch (pc.kind) {
    case PcKeyKind::none: break;
    case PcKeyKind::character: keyboard_push(pc.code); break;
    // Only the scan code is passed, and keyboard_push_extended puts the 0 before it: Ctrl+2
    // arrives as the bytes 0 and 3.
    case PcKeyKind::extended: keyboard_push_extended(pc.code); break;
    // A break sets a flag and takes no place in the buffer, so a full buffer cannot lose it, and
    // console_read_key acts on it before any codes still queued.
    case PcKeyKind::ctrl_break: keyboard_break(); break;
    }
}
