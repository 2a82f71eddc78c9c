/*
 * Cuts a segment to a rectangle by region codes and maps world points to screen and plotter
 * coordinates. The cut gives each end a code, moves one outside end at a time onto an edge line
 * and codes it again, until both ends are inside or share an outside region. The mapping is
 * independent of the cut and reads its window and transforms from the global plot_state, so these
 * must be set before the call.
 */
#include "tests/plot/cut_reference.h"

#include "plot/clip.h"
#include "plot/convert.h"
#include "plot/plot_state.h"

namespace {

// The comparisons are strict, so a point exactly on an edge gets code 0 and counts as inside.
void reference_outcode(Extended x, Extended y, uint8_t& code, WorldRect rect)
{
    uint8_t c = 0;
    if (y > rect.max.y) {
        c = clip_above;
    } else if (y < rect.min.y) {
        c = clip_below;
    }
    if (x > rect.max.x) {
        c |= clip_right;
    } else if (x < rect.min.x) {
        c |= clip_left;
    }
    code = c;
}

void reference_corner_clamp(Vec2& p, WorldRect rect)
{
    if (p.x < rect.min.x) p.x = rect.min.x;
    if (p.x > rect.max.x) p.x = rect.max.x;
    if (p.y < rect.min.y) p.y = rect.min.y;
    if (p.y > rect.max.y) p.y = rect.max.y;
}

}  // namespace

void reference_clip_segment(Vec2& p1, Vec2& p2, WorldRect rect, bool& visible)
{
    visible = true;
    const Extended x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    uint8_t c1, c2;
    reference_outcode(p1.x, p1.y, c1, rect);
    reference_outcode(p2.x, p2.y, c2, rect);
    int moves = 0;
    for (;;) {
        if (c1 == 0 && c2 == 0) {
            return;
        }
        if ((c1 & c2) != 0) {
            visible = false;
            return;
        }
        const uint8_t k = c1 != 0 ? c1 : c2;
        Extended nx, ny;
        // Each cut point is computed from the original ends, not the moved ones, so rounding does
        // not build up. With a window of 0 to 10, (-5,5) to (15,5) becomes (0,5) to (10,5).
        if (k & clip_above) {
            nx = x1 + ((x2 - x1) * (rect.max.y - y1)) / (y2 - y1);
            ny = rect.max.y;
        } else if (k & clip_below) {
            nx = x1 + ((x2 - x1) * (rect.min.y - y1)) / (y2 - y1);
            ny = rect.min.y;
        } else if (k & clip_right) {
            ny = y1 + ((y2 - y1) * (rect.max.x - x1)) / (x2 - x1);
            nx = rect.max.x;
        } else {
            ny = y1 + ((y2 - y1) * (rect.min.x - x1)) / (x2 - x1);
            nx = rect.min.x;
        }
        const bool first = c1 != 0;
        Vec2& p = first ? p1 : p2;
        uint8_t& c = first ? c1 : c2;
        p = {nx, ny};
        reference_outcode(p.x, p.y, c, rect);
        // Rounding can leave a moved end outside again; after clip_max_moves such moves in a row
        // it is forced into the rectangle, which bounds the loop.
        if (c != 0 && ++moves >= clip_max_moves) {
            reference_corner_clamp(p, rect);
            reference_outcode(p.x, p.y, c, rect);
            if (c != 0) {
                visible = false;
                return;
            }
        }
        if (c == 0) {
            moves = 0;
        }
    }
}

void reference_world_to_devices(Vec2 p, DevPoint& scr, DevPoint& plt)
{
    const PlotState& st = plot_state;
    Extended x = p.x;
    Extended y = p.y;
    if (x < st.world.min.x) x = st.world.min.x;
    if (x > st.world.max.x) x = st.world.max.x;
    if (y < st.world.min.y) y = st.world.min.y;
    if (y > st.world.max.y) y = st.world.max.y;

    const DevTransform& s = st.screen_xf;
    // Screen values get 0.5 before truncation, plotter values do not, and screen y is subtracted
    // because it grows downwards.
    scr.x = low16(trunc_to_int32((x * s.scale_x + s.off_x) + 0.5_ext));
    scr.y = low16(trunc_to_int32((s.off_y - y * s.scale_y) + 0.5_ext));
    if (st.plotter_on) {
        const DevTransform& q = st.plot_xf;
        plt.x = low16(trunc_to_int32(x * q.scale_x + q.off_x));
        plt.y = low16(trunc_to_int32(y * q.scale_y + q.off_y));
    }
}
