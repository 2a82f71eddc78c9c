// A label's text for the text layer of a picture: printable ASCII as it stands, every other
// byte as '?' (as the stroke font draws it).
#pragma once

#include <string>

// The text layer's font size for a label of the given character height: a monospaced
// font's capitals stand about 0.73 of its size high.
constexpr double text_layer_size_per_height = 1 / 0.73;

inline std::string label_text_utf8(const std::string& text)
{
    std::string out;
    for (char c : text) out += (c >= 0x20 && c <= 0x7E) ? c : '?';
    return out;
}
