#include "app/command_line.h"
#include "app/driver.h"
#include "plot/channel.h"

int main(int argc, char** argv)
{
    // The plot program is the one that asks for its plot file.
    command_line_take(builtin_channel_kind == plot_channel_file ? CommandLineProgram::plot : CommandLineProgram::screen,
                      argc, argv);
    program_main();
}
