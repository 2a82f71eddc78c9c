// The whole program on the in-memory screen: its call log and picture against the golden
// files, and the picture's landmarks read off the log.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/mpfr_ref.h"
#include "tests/support/png_read.h"
#include "tests/support/run_process.h"

namespace {

const std::string source_dir = INTERSECT_SOURCE_DIR_PATH;
const std::string harness = INTERSECT_MEMORY_PATH;

struct HarnessRun {
    ProcessResult result;
    std::vector<std::string> log;
    std::string png;
};

HarnessRun run(std::vector<std::string> args)
{
    static int n = 0;
    const std::string log = temp_path("run" + std::to_string(++n) + ".log");
    const std::string png = temp_path("run" + std::to_string(n) + ".png");
    args.insert(args.begin(), {"--log", log, "--png", png});
    HarnessRun r{run_process(harness, args), {}, png};
    r.log = lines_of(read_file(log));
    return r;
}

// The log lines from the first one equal to `first` on, `count` of them.
std::vector<std::string> slice(const std::vector<std::string>& log, const std::string& first, size_t count)
{
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i] == first) {
            return {log.begin() + long(i), log.begin() + long(std::min(log.size(), i + count))};
        }
    }
    return {};
}

TEST(Program, WholeRunMatchesTheGoldenLogAndPicture)
{
    const HarnessRun r = run({"--key", "13"});
    EXPECT_EQ(r.result.status, 0);
    EXPECT_EQ(r.result.out, "");
    EXPECT_EQ(r.log, lines_of(read_file(source_dir + "/tests/golden/intersect.log")));
    PngImage got, golden;
    ASSERT_TRUE(read_png(r.png, got));
    ASSERT_TRUE(read_png(source_dir + "/tests/golden/intersect.png", golden));
    EXPECT_EQ(got.width, 640u);
    EXPECT_EQ(got.height, 480u);
    EXPECT_TRUE(got.indices == golden.indices);
}

TEST(Program, ReportLines)
{
    const HarnessRun r = run({"--key", "13"});
    const std::vector<std::string> expected = {
        "set_color 15",
        R"x(text_at 1 0 "Schnitt zweier Geraden:")x",
        R"x(text_at 1 10 "Gerade1; Punkt(-5.00/-2.80) Richtungsvektor( 0.00/ 0.71)")x",
        R"x(text_at 1 20 "Gerade2: Punkt( 6.18/ 8.81) Richtungsvektor( 0.99/-0.11)")x",
        R"x(text_at 1 30 "Weltgrenzen: X von -20.0 bis  34.1   Y von -20.0 bis  19.4")x",
        R"x(text_at 1 40 "1 Einheit entspricht 0.500  cm")x",
        R"x(text_at 1 50 "Schnittpunkt: (-5.00/10.06)")x",
    };
    EXPECT_EQ(slice(r.log, "set_color 15", 7), expected);
}

TEST(Program, StartFrameAxesLinesAndMarker)
{
    const HarnessRun r = run({"--key", "13"});
    EXPECT_EQ(slice(r.log, "detect 9 2", 7),
              (std::vector<std::string>{"detect 9 2", "start 9 2 \"\"", "max_x 639", "max_y 479",
                                        "aspect_ratio 10000 10000", "max_color 15", "clear"}));
    EXPECT_EQ(slice(r.log, "move_to 0 473", 15),
              (std::vector<std::string>{"move_to 0 473", "set_color 8", "line_to 639 473", "set_color 8",
                                        "line_to 639 8", "set_color 8", "line_to 0 8", "set_color 8", "line_to 0 473",
                                        "move_to 0 237", "set_color 8", "line_to 639 237", "move_to 236 473",
                                        "set_color 8", "line_to 236 8"}));
    // line1 is the vertical x = -5; line2 enters at y 11.74 and leaves at y 5.68.
    EXPECT_EQ(slice(r.log, "set_color 2", 4),
              (std::vector<std::string>{"set_color 2", "line 177 473 177 8", "set_color 3", "line 0 98 639 170"}));
    EXPECT_EQ(slice(r.log, "line 629 469 629 449", 6),
              (std::vector<std::string>{"line 629 469 629 449", "line 629 449 609 449", "line 609 449 609 469",
                                        "line 609 469 629 469", "line 629 469 609 449", "line 609 469 629 449"}));
    // The marker follows the report, in dark grey, and then the program waits.
    const auto end = slice(r.log, "text_at 1 50 \"Schnittpunkt: (-5.00/10.06)\"", 12);
    ASSERT_EQ(end.size(), 12u);
    EXPECT_EQ(end[1], "set_color 8");
    EXPECT_EQ(end[8], "key_available 0");
}

// The 58 tick strokes: each a move, the colour 7 and a line to, in loop order, at the
// pixels the mapping gives (origin at (236, 237), 639 / world width pixels a unit).
TEST(Program, TickStrokes)
{
    const HarnessRun r = run({"--key", "13"});
    const std::vector<std::string> ticks = slice(r.log, "move_to 236 241", 58 * 3);
    ASSERT_EQ(ticks.size(), 58u * 3);
    const Ref width =
        Ref(ref_decimal("9.85")) / (Ref(ref_decimal("0.5")) * (Ref(7910.0_ext) / Ref(10860.0_ext))) * Ref(2.0_ext);
    const Ref scale = Ref(639.0_ext) / width;
    // In MPFR rounded like the 80-bit operations, so that no machine's long double (a wider
    // real on aarch64) decides a pixel.
    const auto pixel = [&](Extended v, bool y) {
        const Ref p =
            y ? Ref(237.0_ext) - Ref(v) * scale + Ref(0.5_ext) : Ref(v) * scale + Ref(236.0_ext) + Ref(0.5_ext);
        return int(p.trunc());
    };
    struct Loop {
        bool y_axis;
        Extended step, half;
        int count;
    };
    const Extended major = ref_decimal("0.30000000000018189894"), minor = ref_decimal("0.10000000000013642420");
    const Loop loops[] = {{false, 10, major, 4}, {false, 2, minor, 18}, {false, -10, major, 2}, {false, -2, minor, 10},
                          {true, 10, major, 2},  {true, 2, minor, 10},  {true, -10, major, 2},  {true, -2, minor, 10}};
    size_t k = 0;
    for (const Loop& loop : loops) {
        for (int i = 0; i < loop.count; ++i, k += 3) {
            const Extended v = loop.step * i;
            std::ostringstream move, line;
            if (loop.y_axis) {
                move << "move_to " << pixel(-loop.half, false) << " " << pixel(v, true);
                line << "line_to " << pixel(loop.half, false) << " " << pixel(v, true);
            } else {
                move << "move_to " << pixel(v, false) << " " << pixel(-loop.half, true);
                line << "line_to " << pixel(v, false) << " " << pixel(loop.half, true);
            }
            EXPECT_EQ(ticks[k], move.str()) << "stroke " << k / 3;
            EXPECT_EQ(ticks[k + 1], "set_color 7");
            EXPECT_EQ(ticks[k + 2], line.str()) << "stroke " << k / 3;
        }
    }
    // The major mark at x = 10, a minor mark from row 238 to 236.
    EXPECT_EQ(ticks[3], "move_to 354 241");
    EXPECT_EQ(ticks[5], "line_to 354 233");
    EXPECT_EQ(ticks[4 * 3], "move_to 236 238");
    EXPECT_EQ(ticks[4 * 3 + 2], "line_to 236 236");
    // Then the lines: no further tick.
    EXPECT_EQ(slice(r.log, "move_to 236 241", 58 * 3 + 1).back(), "set_color 2");
}

TEST(Program, KeysTypedAheadAreDroppedAndAnyKeyEndsTheWait)
{
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> tail;
    } cases[] = {
        {{"--type-ahead", "97", "--key", "13"},
         {"key_available 1", "read_key 97", "key_available 0", "key_available 1", "read_key 13", "close", "halt 0"}},
        // An extended key ends the wait after its first byte; its scan code stays unread.
        {{"--extended", "72"}, {"key_available 0", "key_available 1", "read_key 0", "close", "halt 0"}},
        // No key at all: the keyboard closes and the program ends as after a key press.
        {{}, {"key_available 0", "keyboard_closed", "close", "halt 0"}},
    };
    for (const auto& c : cases) {
        const HarnessRun r = run(c.args);
        EXPECT_EQ(r.result.status, 0);
        ASSERT_GE(r.log.size(), c.tail.size());
        EXPECT_EQ(std::vector<std::string>(r.log.end() - long(c.tail.size()), r.log.end()), c.tail);
    }
}

TEST(Program, EndsWithoutGraphicsAndOnCtrlBreak)
{
    const HarnessRun none = run({"--no-graphics", "--key", "13"});
    EXPECT_EQ(none.result.status, 1);
    EXPECT_EQ(none.result.out, "BGI Error: Graphics not initialized (use InitGraph)\n");
    EXPECT_EQ(none.log.back(), "halt 1");

    const HarnessRun ctrl_break = run({"--ctrl-break"});
    EXPECT_EQ(ctrl_break.result.status, 255);
    EXPECT_EQ(ctrl_break.result.out, "^C\n");
}

}  // namespace
