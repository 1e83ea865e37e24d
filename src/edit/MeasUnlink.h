#pragma once
// Taking the ties and slurs of a measure about to be removed off the notes
// of other measures. Not part of the library's interface.

#include "model/KVMeas.h"
#include "model/KVSystem.h"

#include <vector>

// Clears the tie flags on both ends of every tie and slur that a note or
// rest of `meas` holds, and drops the partners' references to them, so that
// no note that stays points into the removed measure. The ids of the notes
// of other measures that no longer end a tie go into `untied`.
void UnlinkMeasureTies(CKVSystem& system, CKVMeas& meas, std::vector<DWORD>& untied);

// Once the measures are gone: the notes of `untied` that still stand on a
// staff show their own accidentals now, where the tie carried one.
void SpellUntiedThatStay(CKVSystem& system, const std::vector<DWORD>& untied);
