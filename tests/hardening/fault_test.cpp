// Floating-point faults stop the program with the run-time stop: division by zero 200,
// overflow 205, invalid operation 207, located in the code that faulted. Underflow and
// inexact results pass; faults inside a masked scope (third-party calls) pass as well.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <regex>

#include "app/vec.h"
#include "platform/screen/png_image.h"
#include "platform/system/fp_traps.h"
#include "plot/clip.h"
#include "plot/fit.h"
#include "plot/plot_state.h"
#include "tests/support/child_process.h"
#include "tests/support/ext_math.h"

extern "C" const char __executable_start;
extern "C" const char etext;

namespace {

// The body runs in a child with the traps on, as in the program; status 0 when it ends
// without a stop.
ChildResult run_trapped(const std::function<void()>& body)
{
    return run_in_child([&] {
        fp_traps_enable();
        body();
        _exit(0);
    });
}

uintptr_t offset_of(const void* p) { return uintptr_t(p) - uintptr_t(&__executable_start); }

// The code location of a stop message, as an offset in the program image; the message
// must be exactly "Runtime error NNN at SSSS:OOOO." CR LF.
bool stop_location(const std::string& out, int number, uintptr_t& offset)
{
    char head[32];
    std::snprintf(head, sizeof head, "Runtime error %03d at ", number);
    static const std::regex form("Runtime error [0-9]{3} at ([0-9A-F]{4}):([0-9A-F]{4})\\.\r\n");
    std::smatch m;
    if (out.rfind(head, 0) != 0 || !std::regex_match(out, m, form)) return false;
    offset = std::stoul(m[1].str(), nullptr, 16) << 16 | std::stoul(m[2].str(), nullptr, 16);
    return true;
}

// The stop came from the program's own code, less than `span` bytes from `function` (its
// own code or a helper of the same file next to it).
void expect_stop_near(const ChildResult& r, int number, const void* function, uintptr_t span)
{
    EXPECT_EQ(r.status, number) << r.out;
    uintptr_t offset = 0;
    ASSERT_TRUE(stop_location(r.out, number, offset)) << r.out;
    EXPECT_LT(offset, offset_of(&etext)) << "not in the program's code";
    const uintptr_t f = offset_of(function);
    EXPECT_LT(offset > f ? offset - f : f - offset, span) << std::hex << offset << " vs " << f;
}

// The fit's code with its helpers, generous enough for a sanitizer build.
// The size of the code around a fit and of a small vector operation: the software real
// expands each operation inline, which makes them larger.
#ifdef INTERSECT_HARDWARE_EXTENDED
constexpr uintptr_t fit_code_span = 0x4000;
constexpr uintptr_t vec_code_span = 0x200;
#else
constexpr uintptr_t fit_code_span = 0x10000;
constexpr uintptr_t vec_code_span = 0x1000;
#endif

template <typename F>
const void* code_of(F* f)
{
    return reinterpret_cast<const void*>(f);
}

long double signaling_nan() { return std::numeric_limits<long double>::signaling_NaN(); }

// The hardware's traps, where the machine has them: on x86-64. An aarch64 core (and
// qemu-user) ignores the unmasking; there the system's reals are the software real, which
// raises the stops itself, as the tests of the system's own arithmetic below show.
#ifdef __x86_64__
constexpr bool hardware_traps = true;
#else
constexpr bool hardware_traps = false;
#endif
#define SKIP_WITHOUT_HARDWARE_TRAPS() \
    if (!hardware_traps) GTEST_SKIP() << "this machine's floating point does not trap"

// Results that the compiler may not drop.
volatile long double sink;
volatile double dsink;

// Every test binary runs with the traps on (tests/support/fp_traps_on.cpp), so a fault in
// any test's call into our code, or into an unmasked library, stops it.
TEST(FpFault, TestsRunWithTheTrapsOn)
{
    SKIP_WITHOUT_HARDWARE_TRAPS();
    EXPECT_EQ(fegetexcept(), FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
}

// The handler's table, every si_code the kernel gives for SIGFPE.
TEST(FpFault, ErrorNumberOfEachKind)
{
    const struct {
        int code;
        int number;
    } cases[] = {{FPE_FLTDIV, 200}, {FPE_INTDIV, 200}, {FPE_FLTOVF, 205}, {FPE_FLTINV, 207}, {FPE_FLTUND, 207},
                 {FPE_FLTRES, 207}, {FPE_INTOVF, 207}, {FPE_FLTSUB, 207}, {0, 207}};
    for (const auto& c : cases) EXPECT_EQ(fp_fault_error_number(c.code), c.number) << c.code;
}

// Real faults of each kind, raised by the hardware, stop with their number; underflow and
// inexact results, and faults with the traps masked, do not stop.
TEST(FpFault, RaisedFaultsStopOrPass)
{
    SKIP_WITHOUT_HARDWARE_TRAPS();
    static volatile long double zero = 0.0L, one = 1.0L, huge = LDBL_MAX, tiny = LDBL_MIN;
    static volatile double dzero = 0.0, dhuge = DBL_MAX;
    const struct {
        const char* what;
        void (*fault)();
        int status;  // 0 when the body ends without a stop
    } cases[] = {
        {"80-bit division by zero", [] { sink = one / zero; }, 200},
        {"80-bit overflow", [] { sink = huge * huge; }, 205},
        {"80-bit 0/0", [] { sink = zero / zero; }, 207},
        {"80-bit sqrt(-1)", [] { sink = sqrtl(-one); }, 207},
        {"80-bit signaling NaN", [] { sink = signaling_nan() + one; }, 207},
        {"double division by zero", [] { dsink = 1.0 / dzero; }, 200},
        {"double overflow", [] { dsink = dhuge * dhuge; }, 205},
        {"underflow passes", [] { sink = tiny * tiny; }, 0},
        {"inexact passes", [] { sink = one / 3.0L; }, 0},
        {"masked division by zero passes",
         [] {
             const FpTrapsMasked m;
             sink = one / zero;
         },
         0},
        {"masked overflow passes",
         [] {
             const FpTrapsMasked m;
             sink = huge * huge;
         },
         0},
    };
    // The line on standard error that goes with each stop, after the program's name.
    const auto words = [](int status) -> std::string {
        switch (status) {
        case 200: return "fault_test: division by zero\n";
        case 205: return "fault_test: floating-point overflow\n";
        case 207: return "fault_test: invalid floating-point operation\n";
        default: return "";
        }
    };
    for (const auto& c : cases) {
        const ChildResult r = run_trapped(c.fault);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.out;
        EXPECT_EQ(r.err, words(c.status)) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(r.out, "") << c.what;
        } else {
            uintptr_t offset = 0;
            EXPECT_TRUE(stop_location(r.out, c.status, offset)) << c.what << ": " << r.out;
        }
    }
}

// After a masked scope the traps are on again, and the flags the masked code raised do not
// fire later.
TEST(FpFault, MaskedScopeRestoresTheTraps)
{
    SKIP_WITHOUT_HARDWARE_TRAPS();
    static volatile long double zero = 0.0L, one = 1.0L;
    const ChildResult passes = run_trapped([] {
        {
            const FpTrapsMasked m;
            sink = one / zero;
            sink = zero / zero;
        }
        sink = one + one;  // the next 80-bit operation after the scope
        if (fegetexcept() != (FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID)) _exit(1);
        {
            const FpTrapsMasked outer;
            {
                const FpTrapsMasked inner;
            }
            if (fegetexcept() != 0) _exit(2);  // the inner scope restores the outer's masks
        }
    });
    EXPECT_EQ(passes.status, 0) << passes.out;
    const ChildResult stops = run_trapped([] {
        {
            const FpTrapsMasked m;
        }
        sink = one / zero;
    });
    EXPECT_EQ(stops.status, 200);
    EXPECT_EQ(stops.out.rfind("Runtime error 200 at ", 0), 0u) << stops.out;
}

// libpng and stdio run under the traps when the program writes its picture.
TEST(FpFault, NoTrapInsideThePngWriter)
{
    const std::string path = temp_path("fault.png");
    const ChildResult r = run_trapped([&] {
        static Framebuffer fb{};
        if (!framebuffer_write_png(fb, path.c_str())) _exit(1);
    });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(path).substr(1, 3), "PNG");
    std::remove(path.c_str());
}

// The system's own arithmetic: each fault of the conventions, provoked through the
// operations that meet it, with its exact message, status and location.
TEST(FpFault, OverflowInTheVectorArithmetic)
{
    expect_stop_near(run_trapped([] {
                         Extended r;
                         vec_dot({extended_from_bits({false, 0x66EC, 0xDC724CD44411AF53}) /* 1e3000 */, 0},
                                 {extended_from_bits({false, 0x66EC, 0xDC724CD44411AF53}) /* 1e3000 */, 0}, r);
                     }),
                     205, code_of(&vec_dot), vec_code_span);
    expect_stop_near(run_trapped([] {
                         Extended len;
                         vec_length({extended_from_bits({false, 0x5FFF, 0xEAB388127BCCAFF7}) /* 2e2466 */, 0},
                                    len);  // the square exceeds the largest 80-bit value
                     }),
                     205, code_of(&vec_length), vec_code_span);
}

TEST(FpFault, InvalidOperationInTheVectorArithmetic)
{
    expect_stop_near(run_trapped([] {
                         Vec2 r;
                         vec_sub({ext_signaling_nan(), 0}, {1, 1}, r);
                     }),
                     207, code_of(&vec_sub), vec_code_span);
}

TEST(FpFault, DivisionByZeroInTheScreenFit)
{
    // A window of height zero: the height fit divides the screen height by it.
    expect_stop_near(run_trapped([] {
                         plot_state = PlotState{};
                         plot_state.aspect = 1.0_ext;
                         plot_state.world_width = 10.0_ext;
                         plot_state.world_height = 0.0_ext;
                         set_default_screen_area();
                         fit_screen();
                     }),
                     200, code_of(&fit_screen), fit_code_span);
}

TEST(FpFault, ZeroScaleIsADivisionByZero)
{
    const ChildResult r = run_trapped([] { set_world_from_scale(0.0_ext); });
    uintptr_t offset = 0;
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(stop_location(r.out, 200, offset)) << r.out;
    EXPECT_LT(offset, offset_of(&etext));
}

// A window far from the origin: the world origin's device coordinate leaves the 32-bit
// range, and the conversion stops with 207, as the hardware conversion did.
TEST(FpFault, DeviceCoordinateBeyond32BitsIsInvalid)
{
    // Far on either side: the origin's coordinate lies below -2^31 or above 2^31 - 1.
    for (const Extended corner : {1e9_ext, -1e9_ext}) {
        const ChildResult r = run_trapped([corner] {
            plot_state = PlotState{};
            plot_state.aspect = 1.0_ext;
            plot_state.world.min = {corner, corner};
            set_world_from_scale(0.5_ext);
            set_default_screen_area();
            fit_screen();
        });
        expect_stop_near(r, 207, code_of(&fit_screen), fit_code_span);
    }
    // Just inside the range the fit goes through.
    const ChildResult inside = run_trapped([] {
        plot_state = PlotState{};
        plot_state.aspect = 1.0_ext;
        plot_state.world.min = {1e8_ext, 1e8_ext};
        set_world_from_scale(0.5_ext);
        set_default_screen_area();
        fit_screen();
        DevPoint s{}, p{};
        world_to_devices(plot_state.world.min, s, p);
    });
    EXPECT_EQ(inside.status, 0) << inside.out;
}

// A segment the cut rejects draws nothing, but the mapping of its ends still stops the
// program wherever it faults: a window whose corners leave the 32-bit range (207) or the
// largest real (205), located in the mapping. An end that is not a number stops the
// program too (207): in the mapping, or already in the cut's comparisons where the
// compiler orders them so. With a window that maps cleanly, rejected segments pass.
TEST(FpFault, MappingOfARejectedSegmentStillStops)
{
#ifdef INTERSECT_HARDWARE_EXTENDED
    const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
#else
    const Extended nan(0xC000000000000000u, 0x7FFF, 0);  // the default quiet NaN's encoding
#endif
    const struct {
        const char* name;
        Extended scale;
        Vec2 a, b;
        int status;
        bool in_the_mapping;
    } cases[] = {
        {"corners beyond 32 bits", 1e12_ext, {-5, 20}, {15, 20}, 207, true},
        {"corners beyond the largest real",
         extended_from_bits({false, 0x7FFE, 0xD72CB2A95C7EF6CD}) /* 1e4932 */,
         {-5, 20},
         {15, 20},
         205,
         true},
        {"an end that is not a number", 10.0_ext, {nan, 20}, {5, 20}, 207, false},
        {"a window that maps cleanly", 10.0_ext, {-5, 20}, {15, 20}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildResult r = run_trapped([&] {
            plot_state = PlotState{};
            plot_state.plotter_on = true;
            plot_state.world = {{0, 0}, {10, 10}};
            plot_state.clip = plot_state.world;
            plot_state.screen_xf = {0, 0, c.scale, c.scale};
            plot_state.plot_xf = {0, 0, c.scale, c.scale};
            for (int i = 0; i < 3; ++i) draw_world_line(c.a, c.b, 2);
            if (plot_state.visible) _exit(98);
        });
        if (c.in_the_mapping) {
            expect_stop_near(r, c.status, code_of(&world_to_devices), fit_code_span);
        } else {
            EXPECT_EQ(r.status, c.status) << r.out;
            uintptr_t offset = 0;
            if (c.status != 0) {
                EXPECT_TRUE(stop_location(r.out, c.status, offset)) << r.out;
            }
        }
    }
}

// The skipped mapping of a rejected segment is never seen: wherever mapping the clamped
// ends would stop, the rejected segment stops. Each of the eight values the mapping
// truncates (screen and plotter, x at xmin and xmax, y at ymin and ymax) alone leaves the
// 32-bit range, and four rejected segments each reach some of them: one above the window
// (xmin, xmax, ymax), one below (xmin, xmax, ymin), one on the left (xmin), one on the
// right (xmax). A segment that reaches the value stops with 207; one that does not passes.
TEST(FpFault, RejectedSegmentStopsWhereverItsMappingWould)
{
    enum Reach { xmin = 1, xmax = 2, ymin = 4, ymax = 8 };
    const Extended big = 3e9L;
    const Extended step = 3e8L;  // over the window's 10 units the value comes back to 0
    const DevTransform clean{0, 0, 10, 10};
    const struct {
        const char* what;
        bool plotter;
        DevTransform xf;
        int reach;  // the window's coordinate whose value leaves the range
    } faults[] = {
        {"screen x at xmin", false, {big, 0, -step, 10}, xmin}, {"screen x at xmax", false, {0, 0, step, 10}, xmax},
        {"screen y at ymin", false, {0, big, 10, step}, ymin},  {"screen y at ymax", false, {0, 0, 10, -step}, ymax},
        {"plotter x at xmin", true, {big, 0, -step, 10}, xmin}, {"plotter x at xmax", true, {0, 0, step, 10}, xmax},
        {"plotter y at ymin", true, {0, big, 10, -step}, ymin}, {"plotter y at ymax", true, {0, 0, 10, step}, ymax},
    };
    const struct {
        const char* what;
        Vec2 a, b;
        int reach;
    } segments[] = {
        {"above", {-5, 20}, {15, 20}, xmin | xmax | ymax},
        {"below", {-5, -20}, {15, -20}, xmin | xmax | ymin},
        {"left", {-20, 3}, {-20, 7}, xmin},
        {"right", {20, 3}, {20, 7}, xmax},
    };
    for (const auto& f : faults) {
        for (const auto& seg : segments) {
            for (const bool plotter_on : {true, false}) {
                const std::string what =
                    std::string(f.what) + ", segment " + seg.what + (plotter_on ? "" : ", plotter off");
                const ChildResult r = run_trapped([&] {
                    plot_state = PlotState{};
                    plot_state.plotter_on = plotter_on;
                    plot_state.world = {{0, 0}, {10, 10}};
                    plot_state.clip = plot_state.world;
                    plot_state.screen_xf = f.plotter ? clean : f.xf;
                    plot_state.plot_xf = f.plotter ? f.xf : clean;
                    for (int i = 0; i < 2; ++i) draw_world_line(seg.a, seg.b, 2);
                    if (plot_state.visible) _exit(98);
                });
                // The plotter is mapped only while it is on.
                const bool stops = (seg.reach & f.reach) != 0 && (plotter_on || !f.plotter);
                EXPECT_EQ(r.status, stops ? 207 : 0) << what << ": " << r.out;
                uintptr_t offset = 0;
                if (stops) {
                    EXPECT_TRUE(stop_location(r.out, 207, offset)) << what << ": " << r.out;
                }
            }
        }
    }
}

// The check of the window's corners follows every change of what the mapping reads: after
// rejected segments that passed, a change of the world window, of either transform or of
// the plotter switch that makes the mapping fault makes the next rejected segment stop,
// once the change is announced (plot_mapping_changed, as the library's operations do).
TEST(FpFault, RejectedSegmentStopsAfterTheMappingChanged)
{
    const struct {
        const char* what;
        void (*change)(PlotState&);
    } changes[] = {
        {"the screen's x scale", [](PlotState& st) { st.screen_xf.scale_x = 3e8L; }},
        {"the screen's y offset", [](PlotState& st) { st.screen_xf.off_y = 3e9L; }},
        {"the plotter's x offset", [](PlotState& st) { st.plot_xf.off_x = 3e9L; }},
        {"the plotter's y scale", [](PlotState& st) { st.plot_xf.scale_y = 3e8L; }},
        {"the world's upper corner",
         [](PlotState& st) {
             st.world.max = {1e9L, 1e9L};
         }},
        {"the world's lower corner",
         [](PlotState& st) {
             st.world.min = {-1e9L, -1e9L};
         }},
        {"the plotter switched on", [](PlotState& st) { st.plotter_on = true; }},
    };
    for (const auto& c : changes) {
        const ChildResult r = run_trapped([&] {
            plot_state = PlotState{};
            plot_state.plotter_on = c.change != changes[6].change;
            plot_state.world = {{0, 0}, {10, 10}};
            plot_state.clip = plot_state.world;
            plot_state.screen_xf = {0, 0, 10, 10};
            // While the plotter is off its transform is not mapped.
            plot_state.plot_xf = plot_state.plotter_on ? DevTransform{0, 0, 10, 10} : DevTransform{0, 0, 10, 3e8L};
            // Far above the window and far below it, so that a larger window keeps less
            // of them in the clamp.
            const Vec2 above[2] = {{-1e12L, 1e12L}, {1e12L, 1e12L}};
            const Vec2 below[2] = {{-1e12L, -1e12L}, {1e12L, -1e12L}};
            for (int i = 0; i < 2; ++i) {
                draw_world_line(above[0], above[1], 2);
                draw_world_line(below[0], below[1], 3);
            }
            if (write(1, "passed\n", 7) != 7) _exit(97);
            c.change(plot_state);
            plot_mapping_changed();
            draw_world_line(above[0], above[1], 2);
            draw_world_line(below[0], below[1], 3);
        });
        EXPECT_EQ(r.status, 207) << c.what << ": " << r.out;
        ASSERT_EQ(r.out.substr(0, 7), "passed\n") << c.what;
        uintptr_t offset = 0;
        EXPECT_TRUE(stop_location(r.out.substr(7), 207, offset)) << c.what << ": " << r.out;
    }
}

}  // namespace

#ifndef NDEBUG
namespace {

// A change that is not announced leaves the check as it was: builds with assertions stop
// at the next segment, saying so, instead of drawing with the old check.
TEST(FpFault, UnannouncedMappingChangeStopsWithAssertions)
{
    const ChildResult r = run_trapped([] {
        plot_state = PlotState{};
        plot_state.world = {{0, 0}, {10, 10}};
        plot_state.clip = plot_state.world;
        plot_state.screen_xf = {0, 0, 10, 10};
        plot_mapping_changed();
        CutSegment cut;
        cut_and_map({-20, 5}, {20, 5}, cut);
        if (write(1, "passed\n", 7) != 7) _exit(97);
        plot_state.clip.max.y = 20;  // above the world's top: the mapping would need its clamp again
        cut_and_map({-20, 5}, {20, 5}, cut);
        _exit(0);
    });
    EXPECT_EQ(r.status, -1) << r.out;
    EXPECT_EQ(r.out, "passed\n");
    EXPECT_NE(r.err.find("changed without plot_mapping_changed()"), std::string::npos) << r.err;
}

}  // namespace
#endif
