// The process-wide work state of the note spacing and its reset.

#include "timing/SpacingState.h"

#include "ProcessState.h"
#include "model/KVMeas.h"

#include <algorithm>

namespace spacing {

std::vector<SpacingSlot> spacingSlotList;
std::vector<VoiceSlot> spacingVoiceSlots[kVoiceLists];
std::vector<WORD> spacingBeatWeights;
std::vector<WORD> spacingBeatWidths;
DWORD spacingTotalTicks = 0;
std::unordered_map<void*, void*> spacingPtrMap;

void ResetSpacingState()
{
    // The lists keep their capacity: a column after another reuses it.
    spacingSlotList.clear();
    for (auto& list : spacingVoiceSlots)
        list.clear();
    spacingBeatWeights.clear();
    spacingBeatWidths.clear();
    spacingTotalTicks = 0;
    spacingPtrMap.clear();
}

// For example, with beatLength 480, beats 4 and measLength 2000, tick 1950 gives 1950 / 480 = 4,
// which is pulled back to beat 3, while tick 2000 gives beat 4.
int BeatOfTick(long ticks, long beatLength, int beats, long measLength)
{
    if (ticks >= measLength)
        return beats;
    if (ticks < 0 || beatLength < 1)
        return 0;
    const long beat = ticks / beatLength;
    return beat >= beats ? beats - 1 : static_cast<int>(beat);
}

Anchor MeasureStart()
{
    return Anchor {};
}

Anchor ColumnEnd(DWORD start)
{
    // The max keeps the end at least one tick past `start`, even when the column's total is no
    // later than it; the place is the full measure width.
    return Anchor {std::max<DWORD>(spacingTotalTicks, start + 1), static_cast<WORD>(CKVMeas::SCALE)};
}

int Interpolated(const Anchor& previous, const Anchor& next, DWORD start)
{
    // For example, anchors {0, 0} and {480, 100} with start 240 give 0 + MulDiv(240, 100, 480) =
    // 50. A zero span keeps previous.x, which the clamp then lifts to previous.x + 1 when the gap
    // is 2 or more.
    const int span = static_cast<int>(next.start - previous.start);
    int x = previous.x;
    if (span > 0)
        x += MulDiv(static_cast<int>(start - previous.start), next.x - previous.x, span);
    if (next.x - previous.x >= 2)
        x = std::clamp(x, previous.x + 1, next.x - 1);
    return x;
}

namespace {
// Registers ResetSpacingState under this name with the process reset.
KvProcessReset s_resetSpacingState("spacing work state", &ResetSpacingState);
}

} // namespace spacing
