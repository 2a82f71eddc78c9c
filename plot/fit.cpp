/*
 * Scales the world window to the largest size that fits a device area without distortion, centres
 * it there and stores the resulting view and transform in plot_state. world_to_devices then
 * applies those transforms to single points, so a fit has to run after a change of world size,
 * area or aspect. With the plotter off, fit_devices leaves the plotter's transform as it was.
 */
#include "plot/fit.h"

#include "plot/convert.h"
#include "plot/plot_state.h"

namespace {

// The two fits differ only in the direction of y and in the aspect ratio, which the
// plotter does not have (its units are square).
struct FitDevice {
    bool y_up;
    // Read only where y_up is false.
    Extended aspect;
};

void fit(FitDevice dev, DevRect area, DevRect& view, DevTransform& xf)
{
    PlotState& st = plot_state;
    st.world.max.x = st.world.min.x + st.world_width;
    st.world.max.y = st.world.min.y + st.world_height;

    const Extended w = int16_t(area.b.x - area.a.x);
    const Extended h = dev.y_up ? int16_t(area.b.y - area.a.y) : int16_t(area.a.y - area.b.y);
    const Extended device_ratio = dev.y_up ? w / h : (w / h) * dev.aspect;
    const Extended world_ratio = st.world_width / st.world_height;

    // An area relatively wider than the world is limited by its height, otherwise by its width.
    // For corners (0, 479) and (639, 0), aspect 1 and a 20 by 10 world, 1.33 is below 2: scale
    // 31.95, margin (479 - 319.5) / 2 cut to 79, rows 400 to 79.
    if (device_ratio >= world_ratio) {
        xf.scale_y = h / st.world_height;
        xf.scale_x = dev.y_up ? xf.scale_y : xf.scale_y / dev.aspect;
        const Extended m = (w - xf.scale_x * st.world_width) / 2.0_ext;
        const int32_t margin = trunc_to_int32(m);
        view.a = {low16(add32(area.a.x, margin)), area.a.y};
        view.b = {low16(sub32(area.b.x, margin)), area.b.y};
    } else {
        xf.scale_x = w / st.world_width;
        xf.scale_y = dev.y_up ? xf.scale_x : xf.scale_x * dev.aspect;
        const Extended m = (h - xf.scale_y * st.world_height) / 2.0_ext;
        const int32_t margin = trunc_to_int32(m);
        // Corner a is the bottom row: it moves up by the margin, and the top moves down.
        const int32_t inward = dev.y_up ? margin : sub32(0, margin);
        view.a = {area.a.x, low16(add32(area.a.y, inward))};
        view.b = {area.b.x, low16(sub32(area.b.y, inward))};
    }
    // Taking off the scaled minimum puts the window's lower-left corner on view.a, up to the
    // truncation.
    xf.off_x = Extended(add32(view.a.x, trunc_to_int32(-st.world.min.x * xf.scale_x)));
    const int32_t y_shift = trunc_to_int32(-st.world.min.y * xf.scale_y);
    xf.off_y = Extended(dev.y_up ? add32(view.a.y, y_shift) : sub32(view.a.y, y_shift));
    // Comes last, so that the mapping check is remade from the new values.
    plot_mapping_changed();
}

}  // namespace

void fit_screen()
{
    PlotState& st = plot_state;
    fit({false, st.aspect}, st.screen_area, st.screen_view, st.screen_xf);
}

void fit_plotter()
{
    PlotState& st = plot_state;
    fit({true, 1.0_ext}, st.plot_area, st.plot_view, st.plot_xf);
}

void fit_devices()
{
    fit_screen();
    if (plot_state.plotter_on) {
        fit_plotter();
    }
}

void world_to_devices(Vec2 p, DevPoint& scr, DevPoint& plt)
{
    const PlotState& st = plot_state;
    Extended x = p.x;
    Extended y = p.y;
    if (x < st.world.min.x) x = st.world.min.x;
    if (x > st.world.max.x) x = st.world.max.x;
    if (y < st.world.min.y) y = st.world.min.y;
    if (y > st.world.max.y) y = st.world.max.y;

    const DevTransform& s = st.screen_xf;
    // The added half rounds to the nearest pixel, while the plotter values below are cut: 100.7
    // gives 101 here, 100 there.
    scr.x = low16(trunc_to_int32((x * s.scale_x + s.off_x) + 0.5_ext));
    scr.y = low16(trunc_to_int32((s.off_y - y * s.scale_y) + 0.5_ext));
    if (st.plotter_on) {
        const DevTransform& q = st.plot_xf;
        plt.x = low16(trunc_to_int32(x * q.scale_x + q.off_x));
        plt.y = low16(trunc_to_int32(y * q.scale_y + q.off_y));
    }
}
