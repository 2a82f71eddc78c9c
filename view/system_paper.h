// The paper a person has, as Debian's tools take it (libpaper): the PAPERSIZE variable, the
// file PAPERCONF names, /etc/papersize.
#pragma once

#include <string>

#include "view/plot_page.h"

// The paper of that name (as libpaper knows it: "a4", "Letter", "A3", in any case). False
// when libpaper knows no such paper.
bool paper_named(const std::string& name, PlotPaper& paper);
// The system's paper. False, with A4 in paper, when none is set or the one set is unknown.
bool system_paper(PlotPaper& paper, std::string& name);
