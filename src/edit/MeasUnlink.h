#pragma once
// Removing measures from the staves: taking the ties and slurs of a measure
// about to be removed off the notes of other measures, and a removal whose
// run stands elsewhere on some staves. Not part of the library's interface.

#include "model/KVMeas.h"
#include "model/KVSystem.h"

#include <vector>

class CKVDoc;

// Clears the tie flags on both ends of every tie and slur that a note or
// rest of `meas` holds, and drops the partners' references to them, so that
// no note that stays points into the removed measure. The ids of the notes
// of other measures that no longer end a tie go into `untied`.
void UnlinkMeasureTies(CKVSystem& system, CKVMeas& meas, std::vector<DWORD>& untied);

// Once the measures are gone: the notes of `untied` that still stand on a
// staff show their own accidentals now, where the tie carried one.
void SpellUntiedThatStay(CKVSystem& system, const std::vector<DWORD>& untied);

// CKVDoc::DeleteMeasure with the run of staff s moved on by shift[s]
// measures (by none past the end of `shift`): a staff that keeps its
// measure at `first` gives up another one in its place.
int DeleteMeasureRun(CKVDoc& doc, int first, int last, const std::vector<int>& shift);
