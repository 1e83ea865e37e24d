// The paste end and the per-voice stem table of the measure-level paste.

#include "edit/PasteState.h"

#include <cstring>

// Both paste-end values start at zero and return to zero whenever ResetPasteState runs.
LONG nPasteEndMeas = 0;
short nPasteEndPos = 0;

namespace {

constexpr int kVoices = 8;
BYTE s_stemTable[kVoices] = {};

void ResetPasteState()
{
    nPasteEndMeas = 0;
    nPasteEndPos = 0;
    std::memset(s_stemTable, 0, sizeof s_stemTable);
}

KvProcessReset s_resetPasteState("paste end and stem table", &ResetPasteState);

} // namespace

BYTE PasteStemDirection(int voice)
{
    // Voices count from 1, so voice 1 reads entry 0; voice 0 or any voice past 8 gets 0.
    return voice >= 1 && voice <= kVoices ? s_stemTable[voice - 1] : 0;
}

extern "C" void* SetNoteTailTieUpDown(void* eightBytes)
{
    // Exactly eight bytes are copied; a null pointer leaves the table as it was, and the live
    // table is returned either way.
    if (eightBytes)
        std::memcpy(s_stemTable, eightBytes, sizeof s_stemTable);
    return s_stemTable;
}
