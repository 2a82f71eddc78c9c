// Control characters in a message line, shown as \xNN.
#include "platform/system/write_escaped.h"

#include "platform/system/write_all.h"

int runtime_write_escaped(int fd, std::string_view text)
{
    char chunk[256];
    size_t len = 0;
    for (const char c : text) {
        if (len + 4 > sizeof chunk) {
            if (const int failed = system_write_all(fd, chunk, len)) return failed;
            len = 0;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            constexpr char hex[] = "0123456789abcdef";
            chunk[len++] = '\\';
            chunk[len++] = 'x';
            chunk[len++] = hex[u >> 4];
            chunk[len++] = hex[u & 15];
        } else {
            chunk[len++] = c;
        }
    }
    return system_write_all(fd, chunk, len);
}
