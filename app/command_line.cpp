// The program's command line: the usage, the version, and the plot file's name.
#include "app/command_line.h"

#include <cstring>
#include <string_view>

#include "platform/screen/console.h"
#include "platform/system/runtime.h"
#include "platform/system/write_all.h"
#include "platform/system/write_escaped.h"
#include "plot/channel.h"

#ifndef INTERSECT_DOC_DIR
#error "INTERSECT_DOC_DIR is where the notes are installed, given by the build"
#endif
#ifndef INTERSECT_VERSION
#error "INTERSECT_VERSION is the project's version, given by the build"
#endif

namespace {

// Head of the screen program's help. It ends in a single newline and usage_tail opens with
// another, so the two written one after the other show a blank line between them.
constexpr std::string_view screen_usage_head =
    "Usage: intersect [--help | --version]\n"
    "\n"
    "Draws where two built-in straight lines cross, computed in 80-bit extended\n"
    "arithmetic: a picture of 640 x 480 pixels in 16 colours, in a window (X11 or\n"
    "Wayland), with a frame, both axes with tick marks, the two lines cut to the world\n"
    "window and a six-line report in German. A small boxed cross in the lower-right\n"
    "corner shows that the drawing is complete; then the program waits for a key.\n"
    "\n"
    "The plotter is off: the parallel port (LPT1, /dev/lp0) is named as the plot\n"
    "channel, but never opened and never written. intersect-plot(1) draws the same\n"
    "picture and writes the plot.\n";

// Head of the plot program's help, written before the same usage_tail. The 255 characters stand
// here as plain words, while command_line_take measures against Text255::capacity, so a change of
// that capacity has to be carried into this text and into the refusal's wording by hand.
constexpr std::string_view plot_usage_head =
    "Usage: intersect-plot [FILE | - | --help | --version]\n"
    "\n"
    "Draws the picture of intersect(1) in a window and sends the same drawing, stroke\n"
    "by stroke, as an HP-GL/2 command stream to a plotter, a printer or a file.\n"
    "\n"
    "Where the plot goes:\n"
    "  (none)   the program asks at the console for the plot file's name (the\n"
    "           first 255 characters of the line); an empty answer sends the\n"
    "           stream to standard output\n"
    "  FILE     the name, as it would be answered; nothing is asked. A file is\n"
    "           created or emptied. COM1 to COM4 and AUX are the serial ports\n"
    "           /dev/ttyS0 to /dev/ttyS3, LPT1 to LPT3 and PRN the parallel ports\n"
    "           /dev/lp0 to /dev/lp2, NUL discards, CON is standard output (any\n"
    "           case, a trailing \":\" allowed). At most 255 characters; a file\n"
    "           whose name begins with \"-\" is given as ./-NAME.\n"
    "  -        standard output, as an empty answer\n";

// Shared by both programs, so it must hold for either one. INTERSECT_DOC_DIR is joined to its
// neighbours by literal concatenation, which works only while the build defines it as a quoted
// string.
constexpr std::string_view usage_tail =
    "\n"
    "Keys, once the drawing is complete:\n"
    "  any key               ends the program with status 0\n"
    "  Ctrl+C, Ctrl+Break    end it with \"^C\" and status 255 (so does Ctrl+C in the\n"
    "                        terminal, at the plot program's prompt too, unless the\n"
    "                        program was started with SIGINT ignored)\n"
    "  the window's close    ends it with status 0\n"
    "\n"
    "Exit status:\n"
    "  0        a key was pressed, or the window was closed\n"
    "  1        graphics did not start (no display): \"BGI Error: Graphics not\n"
    "           initialized (use InitGraph)\"; or the connection to the X display\n"
    "           was lost while the window was up\n"
    "  2        a command line the program does not take (a line on standard error)\n"
    "  255      Ctrl+C or Ctrl+Break\n"
    "  other    a run-time error, \"Runtime error NNN at SSSS:OOOO.\", NNN the status:\n"
    "           3 path not found, 4 too many open files, 5 access denied, 101 disk\n"
    "           full, 103 file not open, 150 to 162 device errors (152 not ready,\n"
    "           159 out of paper, 160 write fault, 162 general failure), 200 division\n"
    "           by zero, 205 floating-point overflow, 207 invalid floating-point\n"
    "           operation\n"
    "Beside the program's own message a line on standard error says what failed. The\n"
    "error numbers, the device names and the code location are explained in the\n"
    "manual pages intersect(1) and intersect-plot(1) and in\n" INTERSECT_DOC_DIR
    "/docs/plot-channel.md.\n"
    "\n"
    "Options, each only as the one argument:\n"
    "  --help      this text\n"
    "  --version   the version and the licence\n"
    "Any other option, or a second argument, is refused with a line on standard error\n"
    "and status 2; nothing is opened.\n";

// Starts with a space because answer writes the program's name in front of it.
constexpr std::string_view version_tail = " " INTERSECT_VERSION
                                          "\n"
                                          "Copyright (c) 2026 The intersect authors\n"
                                          "License: MIT <https://opensource.org/licenses/MIT>\n"
                                          "This is free software: you are free to change and redistribute it.\n"
                                          "There is NO WARRANTY, to the extent permitted by law.\n";

// A failed write is a console failure like any other: the run-time stop, located at the
// call that wrote.
[[gnu::noinline]] void write_out(std::string_view text)
{
    // Zero from console_write means success; any other value is passed on as the number of the
    // run-time error. The function is kept out of line so that the caller's address belongs to the
    // call in answer.
    if (const int number = console_write(text)) runtime_error(number, RUNTIME_CALLER_ADDRESS);
}

// Writes the two halves in order and ends the program with status 0. It does not return, so
// command_line_take needs no branch after calling it.
[[noreturn]] void answer(std::string_view head, std::string_view tail)
{
    write_out(head);
    write_out(tail);
    runtime_halt(0);
}

}  // namespace

namespace {

// A command line the program does not take: one line on standard error that names the
// argument and points at --help, and status 2, before anything is opened.
[[noreturn]] void refuse(bool plot, std::string_view why, std::string_view argument)
{
    // Two names are in play: the line opens with what runtime_program_name gives, while the hint
    // at its end uses the fixed name of the program.
    const std::string_view name = plot ? "intersect-plot" : "intersect";
    const std::string_view invoked = runtime_program_name();
    system_write_all(2, invoked.data(), invoked.size());
    system_write_all(2, ": ", 2);
    system_write_all(2, why.data(), why.size());
    system_write_all(2, " '", 2);
    // The argument is whatever the user typed, so it goes through the escaping writer; a newline
    // inside it would otherwise split the one-line message.
    runtime_write_escaped(2, argument);
    // The byte counts are written by hand and have to follow the text: this piece is 8 bytes long,
    // and the closing piece below is 10 with its newline.
    system_write_all(2, "' (see '", 8);
    system_write_all(2, name.data(), name.size());
    system_write_all(2, " --help')\n", 10);
    runtime_halt(2);
}

}  // namespace

// Works in two passes: the loop checks each argument and refuses the bad ones, and what follows
// acts on the single argument left. So "--help x" is refused for its second argument and the help
// is not shown.
void command_line_take(CommandLineProgram program, int argc, const char* const* argv)
{
    const bool plot = program == CommandLineProgram::plot;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" has size 1 and counts as a name, not an option. The size test also keeps
        // argument[0] from being read on an empty argument.
        const bool option = argument.size() > 1 && argument[0] == '-';
        // Tested before the position, so an unknown option in second place is reported as an
        // unknown option and not as a second argument.
        if (option && argument != "--help" && argument != "--version") refuse(plot, "unknown option", argument);
        if (i > 1) refuse(plot, "unexpected second argument", argument);
        if (!option && !plot) refuse(plot, "unexpected argument", argument);
        // A name of exactly the capacity passes and one character more is refused, so the
        // text_assign below gets a name that fits.
        if (!option && argument.size() > size_t(Text255::capacity))
            refuse(plot, "FILE longer than 255 characters:", argument);
    }
    // With more than one argument the loop has already refused, so this return is the case of no
    // argument at all: no name is handed over, and the plot program will ask for one.
    if (argc != 2) return;
    const std::string_view argument = argv[1];
    if (argument == "--help") answer(plot ? plot_usage_head : screen_usage_head, usage_tail);
    if (argument == "--version") answer(plot ? "intersect-plot" : "intersect", version_tail);
    // Reached by the plot program alone: for the screen program the loop refuses whatever is not
    // an option, and the two accepted options have ended the program above.
    Text255 name;
    // "-" is turned into the empty name, the same answer as an empty line at the prompt. An empty
    // argument takes the same path.
    text_assign(argument == "-" ? std::string_view("") : argument, name);
    plot_file_name_given(name);
}
