// Length-counted strings with a fixed maximum: storing a longer text keeps its first characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

template <int Capacity>
struct FixedText {
    // The length is kept in one byte, so 255 is the largest capacity it can count.
    static_assert(Capacity > 0 && Capacity <= 255);
    static constexpr int capacity = Capacity;
    uint8_t len;
    char chars[Capacity];

    std::string_view view() const { return {chars, len}; }
};

using Text255 = FixedText<255>;
using Text80 = FixedText<80>;
using Text10 = FixedText<10>;

template <int C>
void text_assign(std::string_view s, FixedText<C>& out)
{
    const size_t n = s.size() < size_t(C) ? s.size() : size_t(C);
    // memmove, because s may be a view into out's own characters.
    std::memmove(out.chars, s.data(), n);
    out.len = uint8_t(n);
}

template <int C>
void text_append(std::string_view s, FixedText<C>& out)
{
    // Needs a len already set. With capacity 10 and len 8, room is 2, so appending "abc" adds only
    // "ab".
    const size_t room = size_t(C) - out.len;
    const size_t n = s.size() < room ? s.size() : room;
    std::memmove(out.chars + out.len, s.data(), n);
    out.len = uint8_t(out.len + n);
}
