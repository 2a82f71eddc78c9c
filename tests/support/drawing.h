// The plot state as the driver sets it before its drawing, for harnesses that run the
// drawing (draw_picture) many times in one process on the in-memory screen.
#pragma once

#include "app/driver.h"
#include "platform/screen/memory/memory_screen.h"
#include "plot/plot_state.h"

// The plot state as the driver sets it, with the channel already selected. Then one key
// is scripted, which end_drawing waits for.
inline void prepare_drawing(bool plotter_on)
{
    set_builtin_settings(plotter_on);
    memory_screen_script_clear();
    memory_screen_script({MemoryKeyKind::key, 13});
}
