// What the cut and the mapping know of the current windows, transforms and plotter switch,
// worked out once after each change (plot_mapping_changed) instead of on every segment.
#pragma once

#include <cstdint>

#include "plot/region_code.h"
#include "plot/types.h"

struct MappingCheck {
    bool checked;       // false after plot_mapping_changed, until the next segment
    bool harmless;      // the world window's corners map without a fault
    bool clip_inside;   // and the clipping window lies in the world window
    RegionCoder coder;  // of plot_state.clip
    // What the check was made of, byte for byte: builds with assertions stop where the
    // state changed without plot_mapping_changed.
    bool plotter_on;
    WorldRect world, clip;
    DevTransform screen_xf, plot_xf;
};

extern MappingCheck mapping_check;

// Makes the check anew from plot_state.
void remake_mapping_check();
// Stops the program where the state no longer is what the check was made of.
void verify_mapping_check();

inline const MappingCheck& current_mapping_check()
{
    if (!mapping_check.checked) {
        remake_mapping_check();
    }
#ifndef NDEBUG
    verify_mapping_check();
#endif
    return mapping_check;
}
