// Text from outside (a file name, a command-line argument) written into a message line.
#pragma once

#include <string_view>

// Writes text to fd, each control character as \xNN, so that the line stays one line and
// sends nothing to the terminal whatever the text holds; 0 or what system_write_all gives.
// Allocates nothing.
int runtime_write_escaped(int fd, std::string_view text);
