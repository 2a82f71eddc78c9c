// Control characters in a message line, shown as \xNN.
#include "platform/system/write_escaped.h"

#include "platform/system/write_all.h"

// Collects the escaped characters in a stack chunk, so system_write_all runs per filled chunk, not
// per character.
int runtime_write_escaped(int fd, std::string_view text)
{
    char chunk[256];
    size_t len = 0;
    for (const char c : text) {
        // An escape needs four bytes, so the chunk goes out once len exceeds 252.
        if (len + 4 > sizeof chunk) {
            if (const int failed = system_write_all(fd, chunk, len)) return failed;
            len = 0;
        }
        char shown[4];
        const size_t n = escaped_char(c, shown);
        for (size_t i = 0; i < n; ++i) chunk[len++] = shown[i];
    }
    return system_write_all(fd, chunk, len);
}
