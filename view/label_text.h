// A label's text for the text layer of a picture: printable ASCII as it stands, every other
// byte as '?' (as the stroke font draws it).
#pragma once

#include "view/plot_stream.h"

// The text layer's font size for a label of the given character height: a monospaced
// font's capitals stand about 0.73 of its size high.
constexpr double text_layer_size_per_height = 1 / 0.73;

inline char label_text_char(char c) { return (c >= 0x20 && c <= 0x7E) ? c : '?'; }

// A DV label's text runs down its cells, as the stroke font draws them: from the first
// cell's top, along the base line turned a quarter clockwise, two character heights (times
// ES's spacing) a character.
inline PlotterPoint vertical_text_start(const PlotLabelStyle& label, PlotterPoint origin)
{
    return {origin.x - label.char_height * label.rise, origin.y + label.char_height * label.run};
}
inline double vertical_text_advance(const PlotLabelStyle& label) { return label.char_height * 2 * label.spacing; }
