// Text from outside (a file name, a command-line argument) written into a message line.
#pragma once

#include <cstddef>
#include <string_view>

// One character of such text as a message line shows it: a control character as the four
// characters \xNN (a line end as \x0a), any other as itself; returns how many it put in out.
inline size_t escaped_char(char c, char (&out)[4])
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7f) {
        out[0] = c;
        return 1;
    }
    constexpr char hex[] = "0123456789abcdef";
    out[0] = '\\';
    out[1] = 'x';
    out[2] = hex[u >> 4];
    out[3] = hex[u & 15];
    return 4;
}

// Writes text to fd, each control character as \xNN, so that the line stays one line and
// sends nothing to the terminal whatever the text holds; 0 or what system_write_all gives.
// Allocates nothing.
int runtime_write_escaped(int fd, std::string_view text);
