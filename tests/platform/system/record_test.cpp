// The call log: one line per call, in call order, every value and text written out.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "platform/screen/console.h"
#include "platform/screen/graph.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/memory/memory_screen.h"
#include "platform/screen/screen.h"
#include "platform/system/record.h"
#include "platform/system/runtime.h"
#include "tests/support/child_process.h"

namespace {

TEST(CallLog, OneLinePerCallInCallOrder)
{
    const std::string log = temp_path("calls.log");
    const ChildResult r = run_in_child(
        [&] {
            // The typed-ahead key is there at once, while the scripted one arrives only after a
            // query has answered 0. Hence the logged answers 1, 0, 1 to the three key_available
            // calls.
            memory_screen_type_ahead({MemoryKeyKind::key, 'a'});
            memory_screen_script({MemoryKeyKind::extended, 72});
            // An exit status of its own tells a log that could not be opened from a wrong log.
            if (!record_open(log.c_str())) _exit(3);
            int16_t driver, mode;
            graph_detect(driver, mode);
            graph_start(driver, mode, "C:\\DRIVERS");
            graph_max_x();
            graph_max_y();
            uint16_t xasp, yasp;
            graph_aspect_ratio(xasp, yasp);
            graph_max_color();
            graph_clear();
            graph_set_color(8);
            graph_move_to(-5, 32767);
            graph_line_to(-32768, 0);
            graph_line(629, 469, 629, 449);
            graph_text_at(1, 0, "Schnitt zweier Geraden:");
            // Covers each kind of escape: quote and backslash get a backslash, bytes outside
            // printable ASCII become \x and two upper-case digits, and the tilde, the last
            // printable character, stays as it is.
            graph_text_at(-8, 470, "\"a\\b\" \x8E\xE1\t\x7F~");
            console_key_available();
            console_read_key();
            console_key_available();
            console_key_available();
            // An extended key takes two reads, first 0 and then its code 72.
            console_read_key();
            console_read_key();
            console_clear_screen();
            console_write(" z.B.: ");
            console_write_line("");
            Text255 line;
            console_read_line(line);
            // The child's input holds a single line, so this second read meets the end of input
            // and logs an empty text.
            console_read_line(line);
            graph_close();
            // No key is left, so this read ends the program instead of returning: the log shows
            // keyboard_closed, a second close and halt 0, but no read_key line.
            console_read_key();
        },
        "Plot.dat\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(log),
              "detect 9 2\n"
              "start 9 2 \"C:\\\\DRIVERS\"\n"
              "max_x 639\n"
              "max_y 479\n"
              "aspect_ratio 10000 10000\n"
              "max_color 15\n"
              "clear\n"
              "set_color 8\n"
              "move_to -5 32767\n"
              "line_to -32768 0\n"
              "line 629 469 629 449\n"
              "text_at 1 0 \"Schnitt zweier Geraden:\"\n"
              "text_at -8 470 \"\\\"a\\\\b\\\" \\x8E\\xE1\\x09\\x7F~\"\n"
              "key_available 1\n"
              "read_key 97\n"
              "key_available 0\n"
              "key_available 1\n"
              "read_key 0\n"
              "read_key 72\n"
              "clear_screen\n"
              "console_write \" z.B.: \"\n"
              "console_write_line \"\"\n"
              "console_read_line \"Plot.dat\"\n"
              "console_read_line \"\"\n"
              "close\n"
              "keyboard_closed\n"
              "close\n"
              "halt 0\n");
    // Only the console texts reach standard output; the graphics texts and the screen clear leave
    // nothing there.
    EXPECT_EQ(r.out, " z.B.: \n");
    std::remove(log.c_str());
}

TEST(CallLog, StopsAreLoggedAndFailedConsoleCallsCarryTheirNumber)
{
    const std::string log = temp_path("stops.log");
    const ChildResult r = run_in_child([&] {
        record_open(log.c_str());
        // Without its standard output the console write fails with 103, yet the child goes on to
        // the next call.
        close(1);
        console_write("lost");
        // Graphics were never started here, so the call stops the child with status 1, and its
        // arguments are logged in the bgi_error line.
        graph_text_at(3, 4, "x\"");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(log),
              "console_write \"lost\" error 103\n"
              "bgi_error text_at 3 4 \"x\\\"\"\n"
              "halt 1\n");
    // Uses the same path again: opening empties the log, so the lines of the first child are gone.
    const ChildResult stop = run_in_child([&] {
        record_open(log.c_str());
        keyboard_break();
        console_read_key();
    });
    EXPECT_EQ(stop.status, 255);
    EXPECT_EQ(read_file(log), "ctrl_break\nhalt 255\n");
    std::remove(log.c_str());
}

// The text alone is 100000 bytes and the short lines add 200000 more. The child then ends through
// a runtime error, so what is still held back at that point must be written out by the stop.
TEST(CallLog, LongLinesAndManyLinesAreKeptWhole)
{
    const std::string log = temp_path("long.log");
    const std::string text(100000, 'x');
    const ChildResult r = run_in_child([&] {
        record_open(log.c_str());
        console_write(text);
        for (int i = 0; i < 20000; ++i) graph_max_x();
        runtime_error(101, nullptr);
    });
    EXPECT_EQ(r.status, 101);
    std::string expected = "console_write \"" + text + "\"\n";
    for (int i = 0; i < 20000; ++i) expected += "max_x 639\n";
    const std::string got = read_file(log);
    // Must be an ASSERT: with a shorter log, the substr calls below could start past the end and
    // throw.
    ASSERT_GT(got.size(), expected.size());
    EXPECT_EQ(got.substr(0, expected.size()), expected);
    // Compares just the 14 characters of the word and its space; the rest of the stop line is left
    // open.
    EXPECT_EQ(got.substr(expected.size(), 14), "runtime_error ");
    std::remove(log.c_str());
}

// A log opened while another is open: the first keeps every line it was given, the second
// holds only what came after; a second log that cannot be opened leaves the first whole
// and the log off.
TEST(CallLog, LogOpenedAgainKeepsTheFirstWhole)
{
    const std::string first = temp_path("first.log"), second = temp_path("second.log");
    const ChildResult r = run_in_child([&] {
        if (!record_open(first.c_str())) _exit(3);
        graph_max_x();
        console_clear_screen();
        // Opened without closing the first log, which must have its two lines complete by then.
        if (!record_open(second.c_str())) _exit(4);
        graph_max_y();
        runtime_halt(0);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(first), "max_x 639\nclear_screen\n");
    EXPECT_EQ(read_file(second), "max_y 479\nhalt 0\n");

    const ChildResult failed = run_in_child([&] {
        if (!record_open(first.c_str())) _exit(3);
        graph_max_x();
        // The exit statuses 4 and 5 tell an open that wrongly succeeded from a log still active
        // after the failed one. The max_y call and the halt that follow must leave no line in the
        // first log.
        if (record_open("/nonexistent-dir/x.log")) _exit(4);
        if (record_active()) _exit(5);
        graph_max_y();
        runtime_halt(0);
    });
    EXPECT_EQ(failed.status, 0);
    EXPECT_EQ(read_file(first), "max_x 639\n");
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// Runs in the test process itself, which works because the other tests open their logs only in
// child processes.
TEST(CallLog, NothingIsWrittenBeforeTheLogIsOpened)
{
    EXPECT_FALSE(record_active());
    EXPECT_FALSE(record_open("/nonexistent-dir/x.log"));
    EXPECT_FALSE(record_active());
}

}  // namespace
