/*
 * Negates a negative input before a strict comparison, so a zero eps accepts nothing.
 */
#include "plot/nearly_zero.h"

bool nearly_zero(Extended a, Extended eps)
{
    const Extended magnitude = a < 0 ? -a : a;
    return magnitude < eps;
}
