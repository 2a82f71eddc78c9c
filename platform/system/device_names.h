// The device names of the plot channel, matched as DOS matched them, on every system:
// case-insensitive, with or without a trailing ":". The ports are numbered 0 to 6: COM1
// to COM4, then LPT1 to LPT3; AUX is COM1 and PRN is LPT1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int port_count = 7;
constexpr int port_path_size = 256;

struct PortName {
    const char* name;
    int8_t port;
};

inline constexpr PortName port_names[] = {{"COM1", 0}, {"COM2", 1}, {"COM3", 2}, {"COM4", 3}, {"AUX", 0},
                                          {"LPT1", 4}, {"LPT2", 5}, {"LPT3", 6}, {"PRN", 4}};

// Case-insensitive, and a trailing ":" may follow the device name.
inline bool same_name(std::string_view name, std::string_view device)
{
    if (!name.empty() && name.back() == ':') {
        name.remove_suffix(1);
    }
    if (name.size() != device.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') {
            c = char(c - 'a' + 'A');
        }
        if (c != device[i]) {
            return false;
        }
    }
    return true;
}

inline int8_t port_of(std::string_view name)
{
    for (const PortName& p : port_names) {
        if (same_name(name, p.name)) {
            return p.port;
        }
    }
    return -1;
}
