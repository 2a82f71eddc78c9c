// The program's command line: --help and --version, and the plot program's file name,
// which it hands to the plotting library as the answer to the prompt. Any other command
// line is refused with status 2 before anything is opened.
#pragma once

#include <cstdint>

// Which program takes the command line: the screen program, or the plot program, the one
// that asks for its plot file.
enum class CommandLineProgram : uint8_t { screen, plot };

// Takes the command line before the program starts. "--help" or "--version" as the only
// argument writes the usage or the version to standard output and ends the program with
// status 0, before graphics or the plot channel are opened. The plot program takes any
// other single argument that is not an option as its plot file's name, "-" as the empty
// name (standard output), and gives it to plot_file_name_given: then nothing is asked.
// An unknown option, a second argument, an argument to the screen program or a name
// longer than 255 characters is refused: one line on standard error that names it and
// points at --help, and status 2. argv[0] is not read.
void command_line_take(CommandLineProgram program, int argc, const char* const* argv);
