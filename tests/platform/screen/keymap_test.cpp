// The key table through the path a key press takes: a key with its modifiers into the
// keyboard buffer, and out again through read key, byte by byte.
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "platform/screen/console.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/keymap.h"
#include "platform/screen/screen.h"
#include "platform/system/runtime.h"
#include "tests/support/child_process.h"

namespace {

// Short names keep the table below narrow. The modifiers are bits joined with |, so C | A means
// Ctrl and Alt held together. The result of | is an int, yet it may initialize the uint8_t field
// because it is a constant that fits; one above 255 would not compile.
constexpr uint8_t S = key_mod_shift, C = key_mod_ctrl, A = key_mod_alt, CAPS = key_mod_caps_lock,
                  NUM = key_mod_num_lock;

// One press and what the program should read after it. There are three outcomes: bytes, as in
// {Key::tab, S, "0 15"}, where one press gives two reads; a break, as in Ctrl with Pause; and an
// empty text, as in Ctrl with digit 1, where the press leaves nothing to read. Each press gets a
// child process of its own, so the order of the rows carries no meaning.
struct PressCase {
    // Not only real keys: Key::none and Key::count stand in the table too, and a press of either
    // must give nothing.
    Key key;
    // Zero means that no modifier is held. With several bits set, the row also pins which one
    // decides: x with C | A reads "0 45", the same as with A alone.
    uint8_t mods;
    // The bytes are in decimal with one space between them, so a zero byte can be seen: Ctrl with
    // digit 2 reads "0 3", which differs from "", no byte at all. "^C" is not a list of bytes but
    // a mark that makes EveryKeyGivesItsPcCodes expect the status and output of a break.
    const char* read;  // the bytes read key gives, or "^C" for a Ctrl-Break, "" for nothing
};

// PC keyboard codes as the BIOS of an enhanced keyboard gives them.
// clang-format off
const PressCase press_cases[] = {
    {Key::none, 0, ""},
    // Letters: the character, shifted, Ctrl+letter 1 to 26, Alt+letter 0 and the scan code.
    {Key::a, 0, "97"}, {Key::a, S, "65"}, {Key::a, C, "1"}, {Key::a, A, "0 30"},
    {Key::b, 0, "98"}, {Key::b, S, "66"}, {Key::b, C, "2"}, {Key::b, A, "0 48"},
    {Key::c, 0, "99"}, {Key::c, S, "67"}, {Key::c, C, "^C"}, {Key::c, C | S, "^C"}, {Key::c, A, "0 46"},
    {Key::d, 0, "100"}, {Key::d, S, "68"}, {Key::d, C, "4"}, {Key::d, A, "0 32"},
    {Key::e, 0, "101"}, {Key::e, S, "69"}, {Key::e, C, "5"}, {Key::e, A, "0 18"},
    {Key::f, 0, "102"}, {Key::f, S, "70"}, {Key::f, C, "6"}, {Key::f, A, "0 33"},
    {Key::g, 0, "103"}, {Key::g, S, "71"}, {Key::g, C, "7"}, {Key::g, A, "0 34"},
    {Key::h, 0, "104"}, {Key::h, S, "72"}, {Key::h, C, "8"}, {Key::h, A, "0 35"},
    {Key::i, 0, "105"}, {Key::i, S, "73"}, {Key::i, C, "9"}, {Key::i, A, "0 23"},
    {Key::j, 0, "106"}, {Key::j, S, "74"}, {Key::j, C, "10"}, {Key::j, A, "0 36"},
    {Key::k, 0, "107"}, {Key::k, S, "75"}, {Key::k, C, "11"}, {Key::k, A, "0 37"},
    {Key::l, 0, "108"}, {Key::l, S, "76"}, {Key::l, C, "12"}, {Key::l, A, "0 38"},
    {Key::m, 0, "109"}, {Key::m, S, "77"}, {Key::m, C, "13"}, {Key::m, A, "0 50"},
    {Key::n, 0, "110"}, {Key::n, S, "78"}, {Key::n, C, "14"}, {Key::n, A, "0 49"},
    {Key::o, 0, "111"}, {Key::o, S, "79"}, {Key::o, C, "15"}, {Key::o, A, "0 24"},
    {Key::p, 0, "112"}, {Key::p, S, "80"}, {Key::p, C, "16"}, {Key::p, A, "0 25"},
    {Key::q, 0, "113"}, {Key::q, S, "81"}, {Key::q, C, "17"}, {Key::q, A, "0 16"},
    {Key::r, 0, "114"}, {Key::r, S, "82"}, {Key::r, C, "18"}, {Key::r, A, "0 19"},
    {Key::s, 0, "115"}, {Key::s, S, "83"}, {Key::s, C, "19"}, {Key::s, A, "0 31"},
    {Key::t, 0, "116"}, {Key::t, S, "84"}, {Key::t, C, "20"}, {Key::t, A, "0 20"},
    {Key::u, 0, "117"}, {Key::u, S, "85"}, {Key::u, C, "21"}, {Key::u, A, "0 22"},
    {Key::v, 0, "118"}, {Key::v, S, "86"}, {Key::v, C, "22"}, {Key::v, A, "0 47"},
    {Key::w, 0, "119"}, {Key::w, S, "87"}, {Key::w, C, "23"}, {Key::w, A, "0 17"},
    {Key::x, 0, "120"}, {Key::x, S, "88"}, {Key::x, C, "24"}, {Key::x, A, "0 45"},
    {Key::y, 0, "121"}, {Key::y, S, "89"}, {Key::y, C, "25"}, {Key::y, A, "0 21"},
    {Key::z, 0, "122"}, {Key::z, S, "90"}, {Key::z, C, "26"}, {Key::z, A, "0 44"},
    // Caps Lock shifts letters only, and Shift then gives the small letter.
    {Key::q, CAPS, "81"}, {Key::q, CAPS | S, "113"}, {Key::q, CAPS | C, "17"}, {Key::digit_1, CAPS, "49"},
    // Alt wins over Ctrl, Ctrl over Shift.
    {Key::x, C | A, "0 45"}, {Key::x, C | S, "24"}, {Key::f1, S | C | A, "0 104"},
    // The digit row: Shift as on the US layout, Ctrl+2 the NUL character, Ctrl+6 30.
    {Key::digit_1, 0, "49"}, {Key::digit_1, S, "33"}, {Key::digit_1, C, ""}, {Key::digit_1, A, "0 120"},
    {Key::digit_2, 0, "50"}, {Key::digit_2, S, "64"}, {Key::digit_2, C, "0 3"}, {Key::digit_2, A, "0 121"},
    {Key::digit_3, 0, "51"}, {Key::digit_3, S, "35"}, {Key::digit_3, A, "0 122"},
    {Key::digit_4, 0, "52"}, {Key::digit_4, S, "36"}, {Key::digit_4, A, "0 123"},
    {Key::digit_5, 0, "53"}, {Key::digit_5, S, "37"}, {Key::digit_5, A, "0 124"},
    {Key::digit_6, 0, "54"}, {Key::digit_6, S, "94"}, {Key::digit_6, C, "30"}, {Key::digit_6, A, "0 125"},
    {Key::digit_7, 0, "55"}, {Key::digit_7, S, "38"}, {Key::digit_7, A, "0 126"},
    {Key::digit_8, 0, "56"}, {Key::digit_8, S, "42"}, {Key::digit_8, A, "0 127"},
    {Key::digit_9, 0, "57"}, {Key::digit_9, S, "40"}, {Key::digit_9, A, "0 128"},
    {Key::digit_0, 0, "48"}, {Key::digit_0, S, "41"}, {Key::digit_0, C, ""}, {Key::digit_0, A, "0 129"},
    // Punctuation.
    {Key::minus, 0, "45"}, {Key::minus, S, "95"}, {Key::minus, C, "31"}, {Key::minus, A, "0 130"},
    {Key::equals, 0, "61"}, {Key::equals, S, "43"}, {Key::equals, C, ""}, {Key::equals, A, "0 131"},
    {Key::left_bracket, 0, "91"}, {Key::left_bracket, S, "123"}, {Key::left_bracket, C, "27"},
    {Key::left_bracket, A, "0 26"},
    {Key::right_bracket, 0, "93"}, {Key::right_bracket, S, "125"}, {Key::right_bracket, C, "29"},
    {Key::right_bracket, A, "0 27"},
    {Key::backslash, 0, "92"}, {Key::backslash, S, "124"}, {Key::backslash, C, "28"}, {Key::backslash, A, "0 43"},
    {Key::semicolon, 0, "59"}, {Key::semicolon, S, "58"}, {Key::semicolon, C, ""}, {Key::semicolon, A, "0 39"},
    {Key::apostrophe, 0, "39"}, {Key::apostrophe, S, "34"}, {Key::apostrophe, A, "0 40"},
    {Key::grave, 0, "96"}, {Key::grave, S, "126"}, {Key::grave, A, "0 41"},
    {Key::comma, 0, "44"}, {Key::comma, S, "60"}, {Key::comma, A, "0 51"},
    {Key::period, 0, "46"}, {Key::period, S, "62"}, {Key::period, A, "0 52"},
    {Key::slash, 0, "47"}, {Key::slash, S, "63"}, {Key::slash, A, "0 53"},
    {Key::space, 0, "32"}, {Key::space, S, "32"}, {Key::space, C, "32"}, {Key::space, A, "32"},
    // Enter 13, Esc 27, Backspace 8, Tab 9, and their Ctrl, Shift and Alt forms.
    {Key::enter, 0, "13"}, {Key::enter, S, "13"}, {Key::enter, C, "10"}, {Key::enter, A, "0 28"},
    {Key::escape, 0, "27"}, {Key::escape, S, "27"}, {Key::escape, C, "27"}, {Key::escape, A, "0 1"},
    {Key::backspace, 0, "8"}, {Key::backspace, S, "8"}, {Key::backspace, C, "127"}, {Key::backspace, A, "0 14"},
    {Key::tab, 0, "9"}, {Key::tab, S, "0 15"}, {Key::tab, C, "0 148"}, {Key::tab, A, "0 165"},
    // Function keys.
    {Key::f1, 0, "0 59"}, {Key::f1, S, "0 84"}, {Key::f1, C, "0 94"}, {Key::f1, A, "0 104"},
    {Key::f2, 0, "0 60"}, {Key::f2, S, "0 85"}, {Key::f2, C, "0 95"}, {Key::f2, A, "0 105"},
    {Key::f3, 0, "0 61"}, {Key::f3, S, "0 86"}, {Key::f3, C, "0 96"}, {Key::f3, A, "0 106"},
    {Key::f4, 0, "0 62"}, {Key::f4, S, "0 87"}, {Key::f4, C, "0 97"}, {Key::f4, A, "0 107"},
    {Key::f5, 0, "0 63"}, {Key::f5, S, "0 88"}, {Key::f5, C, "0 98"}, {Key::f5, A, "0 108"},
    {Key::f6, 0, "0 64"}, {Key::f6, S, "0 89"}, {Key::f6, C, "0 99"}, {Key::f6, A, "0 109"},
    {Key::f7, 0, "0 65"}, {Key::f7, S, "0 90"}, {Key::f7, C, "0 100"}, {Key::f7, A, "0 110"},
    {Key::f8, 0, "0 66"}, {Key::f8, S, "0 91"}, {Key::f8, C, "0 101"}, {Key::f8, A, "0 111"},
    {Key::f9, 0, "0 67"}, {Key::f9, S, "0 92"}, {Key::f9, C, "0 102"}, {Key::f9, A, "0 112"},
    {Key::f10, 0, "0 68"}, {Key::f10, S, "0 93"}, {Key::f10, C, "0 103"}, {Key::f10, A, "0 113"},
    {Key::f11, 0, "0 133"}, {Key::f11, S, "0 135"}, {Key::f11, C, "0 137"}, {Key::f11, A, "0 139"},
    {Key::f12, 0, "0 134"}, {Key::f12, S, "0 136"}, {Key::f12, C, "0 138"}, {Key::f12, A, "0 140"},
    // The cursor block.
    {Key::home, 0, "0 71"}, {Key::home, S, "0 71"}, {Key::home, C, "0 119"}, {Key::home, A, "0 151"},
    {Key::up, 0, "0 72"}, {Key::up, S, "0 72"}, {Key::up, C, "0 141"}, {Key::up, A, "0 152"},
    {Key::page_up, 0, "0 73"}, {Key::page_up, S, "0 73"}, {Key::page_up, C, "0 132"}, {Key::page_up, A, "0 153"},
    {Key::left, 0, "0 75"}, {Key::left, S, "0 75"}, {Key::left, C, "0 115"}, {Key::left, A, "0 155"},
    {Key::right, 0, "0 77"}, {Key::right, S, "0 77"}, {Key::right, C, "0 116"}, {Key::right, A, "0 157"},
    {Key::end, 0, "0 79"}, {Key::end, S, "0 79"}, {Key::end, C, "0 117"}, {Key::end, A, "0 159"},
    {Key::down, 0, "0 80"}, {Key::down, S, "0 80"}, {Key::down, C, "0 145"}, {Key::down, A, "0 160"},
    {Key::page_down, 0, "0 81"}, {Key::page_down, S, "0 81"}, {Key::page_down, C, "0 118"},
    {Key::page_down, A, "0 161"},
    {Key::insert, 0, "0 82"}, {Key::insert, S, "0 82"}, {Key::insert, C, "0 146"}, {Key::insert, A, "0 162"},
    {Key::del, 0, "0 83"}, {Key::del, S, "0 83"}, {Key::del, C, "0 147"}, {Key::del, A, "0 163"},
    // Pause alone gives nothing; Ctrl+Pause is Ctrl+Break.
    {Key::pause, 0, ""}, {Key::pause, S, ""}, {Key::pause, C, "^C"}, {Key::pause, A, ""},
    // Keypad digits: digits with Num Lock on, cursor keys with it off or with Shift.
    {Key::kp_0, NUM, "48"}, {Key::kp_0, 0, "0 82"}, {Key::kp_0, NUM | S, "0 82"}, {Key::kp_0, C, "0 146"},
    {Key::kp_1, NUM, "49"}, {Key::kp_1, 0, "0 79"}, {Key::kp_1, S, "49"}, {Key::kp_1, C, "0 117"},
    {Key::kp_2, NUM, "50"}, {Key::kp_2, 0, "0 80"}, {Key::kp_2, C | NUM, "0 145"},
    {Key::kp_3, NUM, "51"}, {Key::kp_3, 0, "0 81"}, {Key::kp_3, C, "0 118"},
    {Key::kp_4, NUM, "52"}, {Key::kp_4, 0, "0 75"}, {Key::kp_4, C, "0 115"},
    {Key::kp_5, NUM, "53"}, {Key::kp_5, 0, ""}, {Key::kp_5, C, "0 143"},
    {Key::kp_6, NUM, "54"}, {Key::kp_6, 0, "0 77"}, {Key::kp_6, C, "0 116"},
    {Key::kp_7, NUM, "55"}, {Key::kp_7, 0, "0 71"}, {Key::kp_7, C, "0 119"},
    {Key::kp_8, NUM, "56"}, {Key::kp_8, 0, "0 72"}, {Key::kp_8, C, "0 141"},
    {Key::kp_9, NUM, "57"}, {Key::kp_9, 0, "0 73"}, {Key::kp_9, C, "0 132"}, {Key::kp_9, A | NUM, ""},
    {Key::kp_period, NUM, "46"}, {Key::kp_period, 0, "0 83"}, {Key::kp_period, C, "0 147"},
    // The keypad's operators and Enter, the same with Num Lock on or off.
    {Key::kp_divide, 0, "47"}, {Key::kp_divide, NUM | S, "47"}, {Key::kp_divide, C, "0 149"},
    {Key::kp_divide, A, "0 164"},
    {Key::kp_multiply, 0, "42"}, {Key::kp_multiply, NUM, "42"}, {Key::kp_multiply, C, "0 150"},
    {Key::kp_multiply, A, "0 55"},
    {Key::kp_minus, 0, "45"}, {Key::kp_minus, S, "45"}, {Key::kp_minus, C, "0 142"}, {Key::kp_minus, A, "0 74"},
    {Key::kp_plus, 0, "43"}, {Key::kp_plus, S, "43"}, {Key::kp_plus, C, "0 144"}, {Key::kp_plus, A, "0 78"},
    {Key::kp_enter, 0, "13"}, {Key::kp_enter, NUM, "13"}, {Key::kp_enter, C, "10"}, {Key::kp_enter, A, "0 166"},
    // A modifier alone gives nothing, whatever is held with it.
    {Key::shift, 0, ""}, {Key::shift, S, ""}, {Key::shift, C | A, ""},
    {Key::ctrl, C, ""}, {Key::ctrl, S, ""},
    {Key::alt, A, ""}, {Key::alt, C, ""},
    {Key::caps_lock, CAPS, ""}, {Key::caps_lock, 0, ""},
    {Key::num_lock, NUM, ""}, {Key::num_lock, 0, ""},
    // Out of range: nothing.
    {Key::count, 0, ""},
};
// clang-format on

// What the program reads after the press: the bytes, or the break's stop.
ChildResult press_and_read(PressCase c)
{
    // Each press runs in a new child, so no byte of one row can leak into the next, and a break
    // can end the process without ending the test. The lambda may hold c by reference because the
    // result is the child's final status and output, so the child is done when the call returns.
    return run_in_child([&] {
        keymap_press(c.key, c.mods);
        std::string bytes;
        // The loop asks first and reads only while the buffer holds something. A read on an empty
        // buffer with nothing scripted closes the keyboard and ends the process, and the bytes
        // gathered so far would never be written. A row that expects "" skips the loop altogether.
        while (keyboard_has_key()) {
            const uint8_t code = console_read_key();
            // The space goes in front of each byte but the first, so 0 and 59 become "0 59" with
            // nothing trailing; the comparison is exact and a stray space would fail it.
            if (!bytes.empty()) bytes += ' ';
            bytes += std::to_string(code);
        }
        // The bytes are written in one go after the loop. On a break the process ends before this
        // line, so the output holds "^C" and none of the gathered bytes.
        console_write(bytes);
        // The explicit halt gives status 0. A body that simply returned would end the child with
        // 200, as the started case of NeedsStartedGraphics shows, and fail the status check.
        runtime_halt(0);
    });
}

// A mismatch does not stop the walk: EXPECT records it and the next row still runs, so one run
// shows every wrong row.
TEST(KeyMap, EveryKeyGivesItsPcCodes)
{
    for (const PressCase& c : press_cases) {
        // The rows have no names, so a failure shows key and modifiers as numbers. The trace lasts
        // until the end of this turn of the loop.
        SCOPED_TRACE("key " + std::to_string(int(c.key)) + " modifiers " + std::to_string(c.mods));
        const ChildResult r = press_and_read(c);
        // Wrapped in a string so that the characters are compared; == on two char pointers would
        // compare addresses.
        if (std::string(c.read) == "^C") {
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, "^C\n");
        } else {
            // The status is checked as well as the text, since for a row that expects "" the
            // output alone could not tell a normal end from a child that died without writing.
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, c.read);
        }
    }
}

// Every row of the table, each column of it, is among the cases above.
TEST(KeyMap, CasesCoverEveryRow)
{
    // The set keeps key numbers only, so several rows for one key with different modifiers count
    // once.
    std::set<int> keys;
    for (const PressCase& c : press_cases) keys.insert(int(c.key));
    // The walk goes up to and including Key::count, which has its row at the end of the table. It
    // relies on the enum values running from 0 without gaps. A key added before count makes this
    // test fail until the table has a row for it.
    for (int k = 0; k <= int(Key::count); ++k) EXPECT_TRUE(keys.count(k)) << "key " << k << " untested";
}

// This is the lookup in the other direction, from a character to its key, and it reports no
// modifiers. A capital gives Key::none, not the letter's key with Shift, so a caller has to deal
// with such characters itself. The lookup only returns a value, so no child process is needed.
TEST(KeyMap, KeyOfItsUnshiftedCharacter)
{
    // clang-format off
    const struct {
        char c;
        Key key;
    } cases[] = {
        {'a', Key::a}, {'z', Key::z}, {'1', Key::digit_1}, {'0', Key::digit_0}, {'-', Key::minus},
        {'=', Key::equals}, {'[', Key::left_bracket}, {']', Key::right_bracket}, {'\\', Key::backslash},
        {';', Key::semicolon}, {'\'', Key::apostrophe}, {'`', Key::grave}, {',', Key::comma},
        {'.', Key::period}, {'/', Key::slash}, {' ', Key::space},
        // Shifted characters, capitals and control characters name no key.
        {'A', Key::none}, {'!', Key::none}, {'&', Key::none}, {'\r', Key::none}, {'\0', Key::none},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(keymap_key_of_char(c.c), c.key) << "char " << int(c.c);
}

}  // namespace
