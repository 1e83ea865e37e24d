/*
 * Holds process-wide counters: an allocation-failure countdown set through KvFailAllocationAfter
 * and zeroed by the process reset, and a heap tally of live and peak bytes that callers feed with
 * each allocation and free.
 */
#include "AllocHook.h"

#include "ProcessState.h"

int nKvAllocationsToFailure = 0;

namespace {

void ResetAllocHook()
{
    nKvAllocationsToFailure = 0;
}

KvProcessReset s_resetAllocHook("allocation failure", &ResetAllocHook);

} // namespace

void KvFailAllocationAfter(int n)
{
    // A negative count clamps to 0, the same value the reset writes.
    nKvAllocationsToFailure = n > 0 ? n : 0;
}

namespace {

bool s_tallyOn = false;
long long s_tallyLive = 0;
long long s_tallyPeak = 0;

} // namespace

void KvHeapTallyEnable(bool on)
{
    s_tallyOn = on;
}

bool KvHeapTallyEnabled()
{
    return s_tallyOn;
}

void KvHeapTallyAllocated(size_t bytes)
{
    s_tallyLive += static_cast<long long>(bytes);
    // The peak only rises here; KvHeapTallyResetPeak lowers it.
    if (s_tallyLive > s_tallyPeak)
        s_tallyPeak = s_tallyLive;
}

void KvHeapTallyFreed(size_t bytes)
{
    s_tallyLive -= static_cast<long long>(bytes);
}

long long KvHeapTallyLive()
{
    return s_tallyLive;
}

long long KvHeapTallyPeak()
{
    return s_tallyPeak;
}

void KvHeapTallyResetPeak()
{
    // The peak restarts from the bytes live now, so a later peak counts only growth past this
    // point.
    s_tallyPeak = s_tallyLive;
}
