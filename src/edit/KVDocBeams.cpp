// Grouping commands over the selection: beaming by hand and by the beat,
// tremolos, grace notes, chords, and chord symbols hung under notes.

#include "document/KVDoc.h"

#include "document/SelHit.h"
#include "document/SelRect.h"
#include "edit/EditFrame.h"
#include "model/KVBackupPtrArray.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/TickMath.h"
#include "timing/SpacingSpelling.h"
#include "timing/TieLinks.h"
#include "timing/VoiceRoom.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace {

void ForEachMeasOf(CKVStaffPtrArray* staves, const std::function<void(CKVMeas&)>& visit)
{
    for (int s = 0; staves && s < staves->GetSize(); ++s) {
        CKVStaff* staff = staves->GetAt(s);
        for (int m = 0; staff && m < staff->m_arrMeas.GetSize(); ++m) {
            if (CKVMeas* meas = staff->m_arrMeas.GetAt(m))
                visit(*meas);
        }
    }
}

// Whether a beam-group member's hit point lies in the test rectangle; a
// chord is hit by any of its notes.
bool MemberHit(const selhit::MeasPlace& place, CKVMsg& member, const CRect& test)
{
    if (member.m_byKind != MSG_CHORD)
        return selhit::IsHit(*place.block, place.measIndex, place.staffIndex, *place.meas, member, test);
    for (CKVMsg* note : measplace::ChordNotes(member)) {
        if (selhit::IsHit(*place.block, place.measIndex, place.staffIndex, *place.meas, *note, test))
            return true;
    }
    return false;
}

// Breaks one beam group at the edges of the stretch of members hit.
void BreakGroup(const selhit::MeasPlace& place, CKVMsg& group, const CRect& test, short mode)
{
    const std::vector<CKVMsg*> members = tickmath::Members(group);
    bool inside = false;
    int lastHit = -1;
    for (int i = 0; i < static_cast<int>(members.size()); ++i) {
        CKVMsg* member = members[i];
        const bool hit = MemberHit(place, *member, test);
        if (hit && !inside) {
            lastHit = i;
            if (i > 0) {
                member->MakeSubBeam(1, mode);
                const bool afterDotted = i == 1 ? members[0]->m_byDots != 0 : members[i - 2]->m_byDots != 0;
                if (afterDotted)
                    member->SetTail(1);
            }
            inside = true;
        } else if (hit) {
            lastHit = i;
            member->MakeSubBeam(0, mode);
        } else if (inside && i == lastHit + 1) {
            if (member->m_byKind == MSG_REST)
                lastHit = i;
            else
                member->MakeSubBeam(1, mode);
        }
    }
}

// The selected notes that carry a tremolo, by id: a chord made over an
// earlier range may free one of them.
std::vector<DWORD> TremoloNoteIds(const std::vector<CKVMsg*>& selected)
{
    std::vector<CKVMsg*> notes;
    for (CKVMsg* msg : selected) {
        if (msg->m_byKind == MSG_NOTE && msg->IsTremoloNote())
            notes.push_back(msg);
    }
    return CEditFrame::Ids(notes);
}

// Those of them that stand in a range: in its measure, from its first to
// its last position.
std::vector<CKVMsg*> TremoloNotesIn(CKVDoc& doc, const std::vector<DWORD>& ids, CKVMeas& meas, short first,
                                    short last)
{
    std::vector<CKVMsg*> in;
    for (DWORD id : ids) {
        CKVMsg* note = CEditFrame::Live(doc, id);
        if (note && note->IsTremoloNote() && tickmath::MeasureOf(note) == &meas && note->m_nPosX >= first &&
            note->m_nPosX <= last)
            in.push_back(note);
    }
    return in;
}

// The tremolo symbols that taking the notes' tremolos away deletes, each
// once, though both its notes are given.
int TremolosOf(const std::vector<CKVMsg*>& notes)
{
    std::set<CKVMsg*> tremolos;
    for (CKVMsg* note : notes) {
        if (CKVMsg* tremolo = note->GetTremolo())
            tremolos.insert(tremolo);
    }
    return static_cast<int>(tremolos.size());
}

// Where the members of a group whose last member stands at `end` may stand
// once they are grace notes: left of the next symbol of the voice after the
// group, or of the bar line. A group that already runs past the end of the
// measure's scale keeps within the places it stands at: measured against
// the scale alone, its members would find no room and close up on one place.
short RoomEnd(CKVMeas& meas, const CKVMsg& group, short end)
{
    short room = static_cast<short>(std::max<int>(CKVMeas::SCALE, end + 1));
    tickmath::ForEachChild(meas, [&](CKVMsg* child, short) {
        if (child != &group && child->m_byVoice == group.m_byVoice && child->m_nPosX > end &&
            (tickmath::IsNoteRestChord(*child) || child->m_byKind == MSG_BEAM))
            room = std::min(room, child->m_nPosX);
        return false;
    });
    return room;
}

// Puts the grace members of a group one staff space (`step`) right of the
// member before each, from the second on; the other members keep their
// places. A member that the step would take to or past the next member that
// keeps its place, or past the group's room, goes halfway there instead:
// the voice keeps its order.
void SpreadGraceMembers(CKVMsg& group, CKVMeas& meas, int step)
{
    const std::vector<CKVMsg*> members = tickmath::Members(group);
    if (members.size() < 2)
        return;
    const short room = RoomEnd(meas, group, members.back()->m_nPosX);
    for (size_t i = 1; i < members.size(); ++i) {
        CKVMsg* member = members[i];
        short x = member->m_nPosX;
        if (member->m_wFlag & MSGFLAG_GRACE) {
            short limit = room;
            for (size_t j = i + 1; j < members.size() && limit == room; ++j)
                if (!(members[j]->m_wFlag & MSGFLAG_GRACE))
                    limit = std::min(limit, members[j]->m_nPosX);
            const short previous = members[i - 1]->m_nPosX;
            x = static_cast<short>(previous + step);
            if (x >= limit)
                x = static_cast<short>(previous + std::max(0, limit - previous) / 2);
        }
        member->SetNotePos(x);
        group.m_nPosX2 = x;
    }
}

} // namespace

void CKVDoc::MakeSubBeam(short voice, short mode)
{
    CEditFrame frame(*this);
    if (!frame.Open())
        return;
    for (int v = 1; v <= CKVCtrlTool::kVoices; ++v) {
        if (voice && voice != v)
            continue;
        for (int r = 0; m_pSelRectArray && r < m_pSelRectArray->GetSize(); ++r) {
            const SelRect* rec = static_cast<SelRect*>(m_pSelRectArray->GetAt(r));
            if (!rec || rec->nKind != SelRect::kRect || (rec->pPage && rec->pPage != m_pCurPage))
                continue;
            const SelRect now = *rec;
            selhit::ForEachMeas(*this, now, [&](const selhit::MeasPlace& place) {
                if (place.page != m_pCurPage || !place.meas || !selhit::Selects(now, place.block, place.meas))
                    return true;
                const CRect test =
                    selhit::TestRect(now, *place.block, place.staff, place.meas, selhit::kRightEdgeAsStored);
                std::vector<CKVMsg*> groups;
                tickmath::ForEachChild(*place.meas, [&](CKVMsg* child, short) {
                    if (child->m_byKind == MSG_BEAM && child->m_byVoice == v)
                        groups.push_back(child);
                    return false;
                });
                for (CKVMsg* group : groups)
                    BreakGroup(place, *group, test, mode);
                return true;
            });
        }
    }
    frame.Close();
}

void CKVDoc::BindByBeamGroup(int voice, int a2)
{
    // Each range's groups are broken first; a measure their members could
    // crowd past its record keeps them.
    if (!SelRangeGroupsDissolve(voice))
        return;
    const BYTE v = static_cast<BYTE>(voice);
    ForEachSelRange(voice, 0, 1, [&](CKVMeas& meas, short first, short last, bool groupSeen, bool) {
        if (groupSeen)
            meas.DisAssembleBeam(v, first, last, a2);
        else
            meas.BindGroupByBeam(v, first, last, a2);
    });
    m_bModified = 1;
}

void CKVDoc::BindByBeamBeat(int voice, int a2, int)
{
    if (!SelRangeGroupsDissolve(voice))
        return;
    const BYTE v = static_cast<BYTE>(voice);
    ForEachSelRange(voice, 0, 1, [&](CKVMeas& meas, short first, short last, bool groupSeen, bool lastOfRecord) {
        if (groupSeen) {
            meas.DisAssembleBeam(v, first, last, 0);
            return;
        }
        meas.BindByBeam(v, first, last, 0, a2);
        if (lastOfRecord)
            meas.MakeTupletMsg(v, static_cast<short>(a2), 1);
    });
    m_bModified = 1;
}

void CKVDoc::MakeChord(int voice)
{
    // The groups and chords of each range are broken before its notes are
    // joined; a measure that could be left with more symbols than its record
    // counts is left as it is.
    if (!SelRangeGroupsDissolve(voice, true))
        return;
    // The selected notes of the current voice lose their tremolos, which
    // joining a chord would pass to its other notes; but only those of a
    // range made a chord: a range passed over keeps its tremolos.
    CEditFrame frame(*this);
    const std::vector<DWORD> tremoloNotes = TremoloNoteIds(frame.Collect(m_CtrlTool.m_wActiveVoice));
    const BYTE v = static_cast<BYTE>(voice);
    ForEachSelRange(voice, 1, 0, [&](CKVMeas& meas, short first, short last, bool, bool) {
        // Two records may give one measure two ranges, and the chord of the
        // first then stands in the second, which the judgement above could
        // not see: each range is judged again on the measure as it stands,
        // its tremolos gone.
        const std::vector<CKVMsg*> tremolos = TremoloNotesIn(*this, tremoloNotes, meas, first, last);
        CVoiceRoom range;
        range.MakeChord(meas, v, first, last);
        range.AddSymbols(meas, -TremolosOf(tremolos));
        if (!range.Fits())
            return;
        for (CKVMsg* note : tremolos)
            note->RemoveTremolo();
        // A note the chord leaves out goes with its ties: the note a tie of
        // it ran into, in another measure, is spelled untied, so the step
        // holds that measure first.
        if (IsMeasInOpenStep(&meas))
            tielink::HoldFarEnds(meas);
        meas.MakeChord(v, first, last);
        // The notes joined the chord at its place: an accidental one of
        // them wrote may now come before, or no longer after, a note of
        // another voice that read it.
        meas.UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
    });
    m_bModified = 1;
}

void CKVDoc::RemoveTremoloSelRect()
{
    CEditFrame frame(*this);
    for (CKVMsg* msg : frame.Collect(m_CtrlTool.m_wActiveVoice)) {
        if (msg->m_byKind == MSG_NOTE)
            msg->RemoveTremolo();
    }
}

void CKVDoc::BindByTremolo(int strokes)
{
    const int voice = m_CtrlTool.m_wActiveVoice;
    if (!SelRangeGroupsDissolve(voice))
        return;
    CEditFrame frame(*this);
    // A failed backup leaves the live measures outside any undo step, so
    // nothing is changed then.
    if (!frame.Open())
        return;
    if (voice)
        DisAssembleBeam(voice);
    else {
        for (int v = 1; v <= CKVCtrlTool::kVoices; ++v)
            DisAssembleBeam(v);
    }
    const std::vector<CKVMsg*> notes = frame.Collect(voice);
    for (CKVMsg* msg : notes) {
        if (msg->m_byKind == MSG_NOTE && (msg->m_wFlag & MSGFLAG_TREMOLO_START))
            msg->RemoveTremolo();
    }
    for (CKVMsg* msg : notes) {
        if (msg->m_byKind == MSG_NOTE && !(msg->m_wFlag & (MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END)))
            msg->BindByTremolo(strokes);
    }
    frame.Close();
}

void CKVDoc::ChangeToGrace(int voice)
{
    // Grace notes made ordinary take their time again: a voice that would
    // run past its ticks leaves the command undone before anything changes.
    {
        CVoiceRoom room;
        CEditFrame query(*this, CEditFrame::Use::Query);
        for (CKVMsg* msg : query.Collect(voice))
            room.ToggleGrace(*msg);
        if (!room.Fits())
            return;
    }
    CEditFrame frame(*this);
    // Into the step already open: with every page selected the command
    // reaches every staff, so the whole document goes into it (records
    // beside that would narrow it to their own measures); otherwise the
    // selected measures, then the far ends of their ties and slurs, which
    // the re-timing below may re-judge.
    if (frame.WholeScore()) {
        ObjectBackup(1);
    } else {
        if (!SelMeasBackup(1))
            return;
        SelFarEndBackup();
    }
    const std::vector<CKVMsg*> toggled = frame.Collect(voice);
    // The measures toggled, each with the notes in it tied from a note the
    // walk met after them before the command: only a tie it turns round is
    // judged after it; and the clef each of their notes is read under, so
    // that a member spread past a clef change keeps its key, as spacing
    // keeps the keys of the notes it moves.
    std::vector<CKVMeas*> measures;
    std::vector<std::set<DWORD>> tiedFromLater;
    std::deque<spacing::ClefSides> sides;
    for (CKVMsg* msg : toggled) {
        CKVMeas* meas = tickmath::IsNoteGroupOrChord(*msg) ? tickmath::MeasureOf(msg) : nullptr;
        if (meas && std::find(measures.begin(), measures.end(), meas) == measures.end()) {
            measures.push_back(meas);
            tiedFromLater.push_back(tielink::NotesTiedFromLater(*meas));
            sides.emplace_back(*meas);
        }
    }
    std::vector<CKVMsg*> groups;
    for (CKVMsg* msg : toggled) {
        if (!tickmath::IsNoteGroupOrChord(*msg))
            continue;
        msg->MakeGraceNote();
        if (msg->m_byKind == MSG_BEAM)
            groups.push_back(msg);
    }
    for (CKVMsg* group : groups) {
        group->ChangeNoteDirection(1, 0);
        CKVMeas* meas = tickmath::MeasureOf(group);
        const int width = meas ? meas->GetRealWidth() : 0;
        if (width <= 0)
            continue;
        SpreadGraceMembers(*group, *meas, MulDiv(measplace::LineSpacingOf(*group), CKVMeas::SCALE, width));
    }
    // A grace note starts where it stands, so the measures are timed once
    // their groups' members have their new places (a save and a load work
    // the starts out from those).
    // Timed again, a note may start before or after a note of another voice
    // at its place, and read the accidentals in force in the other order.
    // A grace note made ordinary no longer leads into the note it was listed
    // on, and a note made a grace note leads into the one after it. A grace
    // member spread past the note of its voice it is tied into runs back in
    // time, so that tie becomes a slur before the measure is spelled.
    for (size_t i = 0; i < measures.size(); ++i) {
        CKVMeas* meas = measures[i];
        meas->UpdateStartTime(static_cast<BYTE>(voice), 0, 0, 1);
        meas->LinkGraceNotesByPlace();
        sides[i].KeepSteps();
        tielink::SlurTiesTurnedRound(*meas, tiedFromLater[i]);
        meas->UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
    }
    m_bModified = 1;
}

void CKVDoc::BelongChordSymbolToNote()
{
    CKVSystem* master = m_arrSystem.GetSize() > 0 ? m_arrSystem.GetAt(0) : nullptr;
    if (!master)
        return;
    auto attach = [](CKVMeas& meas) { meas.BelongChordSymbolToNote(); };
    ForEachMeasOf(master->m_pStaffArray, attach);
    ForEachMeasOf(master->m_pOssiaStaffArray, attach);
}
