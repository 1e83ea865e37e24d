/*
 * Keeps one global tie and slur direction, set by SetTieSlurDirection and zeroed by
 * ResetTieSlurDirection.
 */
#include "timing/TieSlurDirection.h"

int nTieSlurDirection = 0;

namespace {

void ResetTieSlurDirection()
{
    nTieSlurDirection = 0;
}

KvProcessReset s_resetTieSlurDirection("tie and slur direction", &ResetTieSlurDirection);

} // namespace

int SetTieSlurDirection(int direction)
{
    nTieSlurDirection = direction;
    // Returns the value as given, unchecked, so a caller can set and use it in one expression.
    return direction;
}
