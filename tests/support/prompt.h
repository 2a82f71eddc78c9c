// What the plot program writes at its file prompt, before the user types.
#pragma once

#include <string>

inline const std::string plot_file_prompt =
    "\n\n Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:\n z.B.: A:\\logar1.dat:   ";
