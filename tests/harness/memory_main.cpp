// The whole program on the in-memory screen, for tests: the same start-up and driver as
// the real program, with the keyboard scripted and the picture and call log written to
// paths given here.
//
//   intersect-memory [--png PATH] [--log PATH] [--key CODE] [--extended SCAN]
//                    [--type-ahead CODE] [--ctrl-break] [--no-graphics]
//
// --key, --extended and --ctrl-break append to the key script in the order given; keys
// are decimal codes. Without any of them the keyboard closes when the program waits.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/driver.h"
#include "platform/memory/memory_screen.h"
#include "platform/record.h"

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
        } else {
            usage("unknown option");
        }
    }
    program_main();
}
