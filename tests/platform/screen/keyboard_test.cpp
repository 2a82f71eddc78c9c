// The keyboard of the in-memory backend as a waiting program sees it, the stops of the
// graphics layer, and the picture written when the program ends.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/screen/console.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/memory/memory_screen.h"
#include "platform/screen/screen.h"
#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "tests/support/child_process.h"

namespace {

constexpr MemoryKey key(char c) { return {MemoryKeyKind::key, uint8_t(c)}; }
// A key of this kind is read as two bytes, 0 and then the scan code: extended(72) gives 0 and 72.
constexpr MemoryKey extended(uint8_t scan) { return {MemoryKeyKind::extended, scan}; }
constexpr MemoryKey ctrl_break() { return {MemoryKeyKind::ctrl_break, 0}; }

// Detection fills in driver and mode, and the start takes them as they come. The log expected in
// the closed keyboard test shows 9 and 2 passing from one call to the other.
void start_graphics()
{
    int16_t driver = 0, mode = 0;
    graph_detect(driver, mode);
    graph_start(driver, mode, "");
}

void print(const std::string& text) { console_write(text); }

// The program's final wait: drop what was typed before, wait for a key, drop it.
// Prints each key read, then "ended".
void wait_like_the_program()
{
    while (console_key_available()) print("dropped " + std::to_string(console_read_key()) + "\n");
    // Scripted keys arrive only in this wait, after the loop above has found the buffer empty
    // once; that is why they print as "key" and not as "dropped". With the script empty too, or
    // with a break in it, the process ends inside the wait and the lines below never run.
    while (!console_key_available()) {}
    // One byte is read, so an extended key prints "key 0" and its scan code stays unread.
    print("key " + std::to_string(console_read_key()) + "\n");
    graph_close();
    print("ended\n");
    runtime_halt(0);
}

// The type-ahead is there before the program first polls, while the script feeds its waits. Status
// and out are the exit status and the whole output of the child, compared exactly.
struct KeyCase {
    const char* name;
    std::vector<MemoryKey> type_ahead, script;
    int status;
    const char* out;
};

// The two break rows differ in where the break sits. Scripted, it comes after the drain, so
// "dropped 97" is printed before "^C". Typed ahead behind 'a', it stops the program before 'a' is
// printed, so "^C" stands alone.
const KeyCase key_cases[] = {
    {"scripted_key_ends_the_wait", {}, {key('x')}, 0, "key 120\nended\n"},
    {"type_ahead_is_dropped",
     {key('a'), key('b')},
     {key('x'), key('y')},
     0,
     "dropped 97\ndropped 98\nkey 120\nended\n"},
    {"extended_key_ends_after_its_first_byte", {key('a')}, {extended(72)}, 0, "dropped 97\nkey 0\nended\n"},
    {"extended_type_ahead_is_dropped_whole", {extended(59)}, {key('\r')}, 0, "dropped 0\ndropped 59\nkey 13\nended\n"},
    {"closed_keyboard_ends_like_the_final_key", {key('a')}, {}, 0, "dropped 97\n"},
    {"scripted_ctrl_break", {key('a')}, {ctrl_break()}, 255, "dropped 97\n^C\n"},
    {"ctrl_break_typed_ahead", {key('a'), ctrl_break()}, {key('x')}, 255, "^C\n"},
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failures; without
// it the struct would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, WaitingProgramSeesTheKeys)
{
    const KeyCase& c = GetParam();
    // The program under test ends its own process, so it runs in a child; in the test process the
    // halt would end the whole run.
    const ChildResult r = run_in_child([&] {
        for (const MemoryKey k : c.type_ahead) memory_screen_type_ahead(k);
        for (const MemoryKey k : c.script) memory_screen_script(k);
        start_graphics();
        wait_like_the_program();
    });
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
}

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Keyboard, KeyTable, ::testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The keyboard buffer holds 255 bytes: keys typed beyond them are lost, the earlier ones
// stay in order, and an extended key (two bytes) that does not fit whole is lost whole.
TEST(Keyboard, FullBufferLosesWhatIsTypedBeyondIt)
{
    // An extended key after 253 plain ones fills the buffer to exactly 255; after 254 it would
    // need 256 and is dropped, though one byte is still free.
    const struct {
        const char* what;
        int typed;           // plain keys typed ahead
        bool then_extended;  // then one extended key
        int kept;            // plain keys the buffer holds
        bool extended_kept;
    } cases[] = {
        {"one below full", 254, false, 254, false},
        {"full", 255, false, 255, false},
        {"beyond full", 300, false, 255, false},
        {"room for an extended key", 253, true, 253, true},
        {"room for half an extended key", 254, true, 254, false},
        {"full before an extended key", 255, true, 255, false},
    };
    for (const auto& c : cases) {
        // The letters cycle from a to z, so a key out of order changes the text. Of 300 typed, the
        // last one kept has index 254, and 254 % 26 = 20 is the letter u.
        const auto code = [](int i) { return char('a' + i % 26); };
        const ChildResult r = run_in_child([&] {
            for (int i = 0; i < c.typed; ++i) memory_screen_type_ahead(key(code(i)));
            if (c.then_extended) memory_screen_type_ahead(extended(59));
            memory_screen_script(key('\r'));
            start_graphics();
            wait_like_the_program();
        });
        std::string want;
        for (int i = 0; i < c.kept; ++i) want += "dropped " + std::to_string(int(code(i))) + "\n";
        if (c.extended_kept) want += "dropped 0\ndropped 59\n";
        want += "key 13\nended\n";
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, want) << c.what;
    }
}

TEST(Keyboard, ClosedKeyboardClosesGraphicsAndEndsNormally)
{
    const std::string log = temp_path("closed.log");
    const ChildResult r = run_in_child([&] {
        // The log has to be open before graphics start, or the detect and start lines would be
        // missing from it.
        record_open(log.c_str());
        start_graphics();
        wait_like_the_program();
    });
    EXPECT_EQ(r.status, 0);
    // No key ever arrives, so the program's own graph_close is not reached: the "close" line comes
    // from the keyboard closing, ahead of the halt.
    EXPECT_EQ(read_file(log), "detect 9 2\nstart 9 2 \"\"\nkey_available 0\nkeyboard_closed\nclose\nhalt 0\n");
    std::remove(log.c_str());
}

TEST(Keyboard, ReadKeyWaitsForTheScript)
{
    const ChildResult r = run_in_child([] {
        memory_screen_script(key('q'));
        memory_screen_script(extended(80));
        print(std::to_string(console_read_key()) + " ");
        print(std::to_string(console_read_key()) + " ");
        print(std::to_string(console_read_key()) + "\n");
        console_read_key();  // nothing left: the keyboard closes
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "113 0 80\n");
}

const char* const not_initialized = "BGI Error: Graphics not initialized (use InitGraph)\n";

struct StopCase {
    const char* name;
    void (*call)();
};

const StopCase stop_cases[] = {
    {"clear", [] { graph_clear(); }},         {"set_color", [] { graph_set_color(8); }},
    {"move_to", [] { graph_move_to(1, 2); }}, {"line_to", [] { graph_line_to(1, 2); }},
    {"line", [] { graph_line(1, 2, 3, 4); }}, {"text_at", [] { graph_text_at(1, 2, "x"); }},
    {"max_color", [] { graph_max_color(); }},
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTable : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTable, NeedsStartedGraphics)
{
    const ChildResult before = run_in_child([] { GetParam().call(); });
    EXPECT_EQ(before.status, 1);
    EXPECT_EQ(before.out, not_initialized);
    const ChildResult after_close = run_in_child([] {
        start_graphics();
        graph_close();
        GetParam().call();
    });
    EXPECT_EQ(after_close.status, 1);
    EXPECT_EQ(after_close.out, not_initialized);
    const ChildResult started = run_in_child([] {
        start_graphics();
        GetParam().call();
    });
    // Status 200 marks a child whose body returned instead of ending the process, so the call
    // itself came back without a stop.
    EXPECT_EQ(started.status, 200) << "returns with graphics started";
    EXPECT_EQ(started.out, "");
}

INSTANTIATE_TEST_SUITE_P(Graphics, StopTable, ::testing::ValuesIn(stop_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoGraphics, StartFailsAndTheColourQueryStops)
{
    const std::string log = temp_path("nographics.log");
    const ChildResult r = run_in_child([&] {
        memory_screen_no_graphics();
        record_open(log.c_str());
        int16_t driver = 0, mode = 0;
        graph_detect(driver, mode);
        graph_start(driver, mode, "");
        // The size and aspect queries still answer after the failed start; the colour query behind
        // them is the call that stops, with status 1.
        graph_max_x();
        graph_max_y();
        uint16_t xasp, yasp;
        graph_aspect_ratio(xasp, yasp);
        graph_max_color();
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, not_initialized);
    EXPECT_EQ(read_file(log),
              "detect -2 0\nstart -2 0 \"\"\nmax_x 639\nmax_y 479\naspect_ratio 10000 10000\n"
              "bgi_error max_color\nhalt 1\n");
    std::remove(log.c_str());
}

TEST(NoGraphics, StartWithAnotherDriverFails)
{
    const ChildResult r = run_in_child([] {
        int16_t driver = 3, mode = 1;
        graph_start(driver, mode, "");
        // The start writes its result back into driver: 3 goes in and -2 comes out.
        print(std::to_string(driver) + "\n");
        graph_clear();
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("-2\n") + not_initialized);
}

// The picture is written on every end through exit; its size shows it is a whole PNG.
TEST(PictureAtExit, WrittenOnEveryEnd)
{
    struct End {
        const char* name;
        int status;
        void (*finish)();
    };
    const End ends[] = {
        {"closed keyboard", 0, [] { console_read_key(); }},
        {"halt", 0, [] { runtime_halt(0); }},
        {"graphics stop", 1,
         [] {
             graph_close();
             graph_clear();
         }},
        {"ctrl-break", 255,
         [] {
             keyboard_break();
             console_read_key();
         }},
    };
    for (const End& end : ends) {
        const std::string png = temp_path("end.png");
        // Every end uses the same file name, so a picture left there could pass for one written by
        // this child.
        std::remove(png.c_str());
        const ChildResult r = run_in_child([&] {
            memory_screen_write_png_at_exit(png.c_str());
            start_graphics();
            graph_line(0, 0, 639, 479);
            end.finish();
        });
        EXPECT_EQ(r.status, end.status) << end.name;
        const std::string bytes = read_file(png);
        // A PNG begins with the byte 0x89 and then the letters PNG. An absent file reads as
        // "<missing>", whose characters at the same place are "mis".
        EXPECT_EQ(bytes.substr(1, 3), "PNG") << end.name;
        std::remove(png.c_str());
    }
}

TEST(PictureAtExit, NotWrittenOnARuntimeError)
{
    const std::string png = temp_path("error.png");
    std::remove(png.c_str());
    const ChildResult r = run_in_child([&] {
        memory_screen_write_png_at_exit(png.c_str());
        runtime_error(160, RUNTIME_CALLER_ADDRESS);
    });
    EXPECT_EQ(r.status, 160);
    EXPECT_EQ(read_file(png), "<missing>");
}

}  // namespace
