// A label's text for the text layer of a picture: printable ASCII as it stands, every other
// byte as '?' (as the stroke font draws it).
#pragma once

// The text layer's font size for a label of the given character height: a monospaced
// font's capitals stand about 0.73 of its size high.
constexpr double text_layer_size_per_height = 1 / 0.73;

inline char label_text_char(char c) { return (c >= 0x20 && c <= 0x7E) ? c : '?'; }
