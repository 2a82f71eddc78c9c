// The whole program on the in-memory screen, for tests: the same start-up and driver as
// the real program, with the keyboard scripted and the picture and call log written to
// paths given here.
//
//   intersect-memory [--png PATH] [--log PATH] [--key CODE] [--extended SCAN]
//                    [--type-ahead CODE] [--ctrl-break] [--no-graphics]
//                    [--port NAME=PATH] [--orientation N] [--hold]
//                    [-- PROGRAM-ARGUMENTS...]
//
// --key, --extended and --ctrl-break append to the key script in the order given; keys
// are decimal codes. Without any of them the keyboard closes when the program waits;
// with --hold it stays open once the script is used up, and the program waits until a
// signal ends it.
// --port puts PATH behind the port NAME (COM1 to COM4, LPT1 to LPT3), so that a test can
// reach a FIFO, a pty or a missing node instead of the machine's port. --orientation sets
// the plotter orientation after the library's initialisation, before the driver runs.
// What follows "--" is the program's own command line (--help, --version, a plot file).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/driver.h"
#include "platform/screen/memory/memory_screen.h"
#include "platform/system/device.h"
#include "platform/system/record.h"
#include "plot/channel.h"
#include "plot/plot_state.h"

namespace {

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr, "intersect-memory: %s\n", why);
    std::exit(64);
}

uint8_t code_of(const char* text)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 255) {
        usage("a key code is a number from 0 to 255");
    }
    return uint8_t(v);
}

}  // namespace

int main(int argc, char** argv)
{
    program_start();  // before the options open the log
    int orientation = -1;
    for (int i = 1; i < argc; ++i) {
        const char* opt = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc) usage("missing value");
            return argv[++i];
        };
        if (!std::strcmp(opt, "--png")) {
            memory_screen_write_png_at_exit(value());
        } else if (!std::strcmp(opt, "--log")) {
            const char* path = value();
            if (!record_open(path)) usage("cannot open the call log");
        } else if (!std::strcmp(opt, "--key")) {
            memory_screen_script({MemoryKeyKind::key, code_of(value())});
        } else if (!std::strcmp(opt, "--extended")) {
            memory_screen_script({MemoryKeyKind::extended, code_of(value())});
        } else if (!std::strcmp(opt, "--type-ahead")) {
            memory_screen_type_ahead({MemoryKeyKind::key, code_of(value())});
        } else if (!std::strcmp(opt, "--ctrl-break")) {
            memory_screen_script({MemoryKeyKind::ctrl_break, 0});
        } else if (!std::strcmp(opt, "--no-graphics")) {
            memory_screen_no_graphics();
        } else if (!std::strcmp(opt, "--port")) {
            const char* port = value();
            const char* eq = std::strchr(port, '=');
            if (!eq || !device_set_port_path({port, size_t(eq - port)}, eq + 1)) {
                usage("--port takes NAME=PATH with a port name");
            }
        } else if (!std::strcmp(opt, "--hold")) {
            memory_screen_hold();
        } else if (!std::strcmp(opt, "--orientation")) {
            orientation = code_of(value());
        } else if (!std::strcmp(opt, "--")) {
            // argv[i] stands in for the program's name, which command_line_take does not read.
            command_line_take(
                builtin_channel_kind == plot_channel_file ? CommandLineProgram::plot : CommandLineProgram::screen,
                argc - i, argv + i);
            break;
        } else {
            usage("unknown option");
        }
    }
    if (orientation < 0) {
        program_main();
    }
    // program_main with the orientation changed after the library's initialisation.
    init_plot_state();
    plot_state.orientation = uint8_t(orientation);
    run_program();
}
