// Automatic beaming: the beat groups that a time signature gives, beaming a
// voice group by group, beaming a range regardless of the meter, runs of
// grace notes, and chords of the notes that share a position.

#include "model/KVMeas.h"

#include "document/KVDoc.h"
#include "model/KVMsg.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/MidiFileRead.h"
#include "model/TickMath.h"
#include "timing/BeamGroups.h"
#include "timing/InsertState.h"
#include "timing/TieLinks.h"
#include "timing/TupletLinks.h"
#include "timing/VoiceRoom.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using beamgroups::DeleteContainer;
using beamgroups::HandBack;
using beamgroups::IsDirectChild;
using beamgroups::ReturnToMeasure;
using beamgroups::Unlink;

namespace {


// What joining a chord gives back when memory fails for the reference (a
// note already at that height gives -2).
constexpr short kChordNoMemory = -1;

// Below four ticks per quarter the sixteenth unit is 0 and no group has a
// length; only a damaged system record gives such a value.
constexpr DWORD kMinTicksPerQuarter = 4;

// A group holds chords and a chord notes; nothing real nests deeper.
constexpr int kMaxDepth = 3;

bool IsQuarterOrLonger(const CKVMsg& msg)
{
    return tickmath::DurationCode(msg) < DUR_EIGHTH;
}

bool IsNoteOrChord(const CKVMsg& msg)
{
    return msg.m_byKind == MSG_NOTE || msg.m_byKind == MSG_CHORD;
}

// The voice's stem-direction byte of the settings, whole.
int StemSetting(CKVMeas& meas, BYTE voice)
{
    CKVDoc* doc = DocOf(meas);
    if (!doc)
        return 0;
    const int index = voice >= 1 && voice <= CKVCtrlTool::kVoices ? voice - 1 : 0;
    return doc->m_CtrlTool.m_byStemDir[index];
}

// One three-character field of a composite time-signature text, read as a
// number.
int TimeTextField(const char* text, int field)
{
    char buffer[4] = {};
    std::memcpy(buffer, text + 3 * field, 3);
    return std::atoi(buffer);
}

CKVMsg* Lookup(CKVObject& node, DWORD id)
{
    return node.m_pSystem ? node.m_pSystem->GetMsgFromMap(id) : nullptr;
}

// The first note of the voice in tree order (inside groups and chords too)
// that is no grace note, has a play time and starts in [t, end).
int FirstNoteCode(CKVObject& node, BYTE voice, int t, int end, int depth)
{
    if (depth > kMaxDepth)
        return -1;
    for (CKVMsg* msg : tickmath::LiveChildren(node)) {
        if (msg->m_byKind == MSG_NOTE) {
            if (msg->m_byVoice == voice && !(msg->m_wFlag & MSGFLAG_GRACE) && msg->m_nStartTime >= t &&
                msg->m_nStartTime < end && msg->GetPlayTime() > 0)
                return tickmath::DurationCode(*msg);
        } else if (msg->m_byKind == MSG_BEAM || msg->m_byKind == MSG_CHORD) {
            const int code = FirstNoteCode(*msg, voice, t, end, depth + 1);
            if (code >= 0)
                return code;
        }
    }
    return -1;
}

void AppendNotesAndRests(CKVObject& node, std::vector<CKVMsg*>& out, int depth)
{
    if (depth > kMaxDepth)
        return;
    for (CKVMsg* msg : tickmath::LiveChildren(node)) {
        if (msg->m_byKind == MSG_NOTE || msg->m_byKind == MSG_REST)
            out.push_back(msg);
        else if (msg->m_byKind == MSG_CHORD || msg->m_byKind == MSG_BEAM)
            AppendNotesAndRests(*msg, out, depth + 1);
    }
}

// The notes and rests of the measure (a chord's notes singly) in the order
// they sound.
std::vector<CKVMsg*> SoundingOrder(CKVMeas& meas)
{
    std::vector<CKVMsg*> order;
    AppendNotesAndRests(meas, order, 0);
    std::stable_sort(order.begin(), order.end(), [](const CKVMsg* a, const CKVMsg* b) {
        return a->m_nPosX != b->m_nPosX ? a->m_nPosX < b->m_nPosX : a->m_nPerformStart < b->m_nPerformStart;
    });
    return order;
}

// Closes an open group: with fewer than two members it is dissolved (a
// lone member goes back into the measure) and null comes back; otherwise
// the group is linked into the measure. A measure that refuses the group
// (one compressed into a multi-measure rest), or memory that fails for its
// reference (outOfMemory, reported), gets the members back as they were,
// and the group goes.
CKVMsg* LinkOrDissolve(CKVMsg*& open, CKVMeas& meas, bool& outOfMemory)
{
    CKVMsg* group = open;
    open = nullptr;
    if (!group)
        return nullptr;
    const std::vector<CKVMsg*> members = tickmath::LiveChildren(*group);
    if (members.size() < 2) {
        for (CKVMsg* member : members)
            ReturnToMeasure(*group, member, meas);
    } else {
        if (meas.AddMsg(group, kHolderOwns) != 0)
            return group;
        // Judged on the measure as it refused: the members coming back
        // may stand before the multi-measure rest.
        outOfMemory = meas.IsRestCompMeas(nullptr) == 0;
        for (CKVMsg* member : members)
            HandBack(*group, member, meas);
    }
    DeleteContainer(meas, group);
    return nullptr;
}

// Gives an open group up when memory fails for the reference of a member:
// the members it took go back into the measure and the group goes.
void GiveUp(CKVMsg*& open, CKVMeas& meas)
{
    for (CKVMsg* member : tickmath::LiveChildren(*open))
        HandBack(*open, member, meas);
    DeleteContainer(meas, open);
    open = nullptr;
}

// The notes a note or chord writes: the height and key of each, in order.
std::vector<std::pair<short, int>> WrittenNotes(CKVMsg& msg)
{
    std::vector<std::pair<short, int>> notes;
    if (msg.m_byKind == MSG_NOTE)
        notes.emplace_back(msg.m_nPosY, msg.GetMidiKey());
    else if (msg.m_byKind == MSG_CHORD)
        for (CKVMsg* note : tickmath::LiveChildren(msg))
            if (note->m_byKind == MSG_NOTE)
                notes.emplace_back(note->m_nPosY, note->GetMidiKey());
    std::sort(notes.begin(), notes.end());
    return notes;
}

bool SameLength(const CKVMsg& a, const CKVMsg& b)
{
    std::int64_t aNum = 0;
    std::int64_t aDen = 1;
    std::int64_t bNum = 0;
    std::int64_t bDen = 1;
    tickmath::PlayFraction(a, aNum, aDen);
    tickmath::PlayFraction(b, bNum, bDen);
    return aNum * bDen == bNum * aDen;
}

// The note or chord of the group at msg's place that msg only doubles: the
// same notes at the same heights, as long, grace or not alike. Such a
// double adds nothing that is heard or read; anything else at that place (a
// chord with another note, a note a semitone off on the same line, a rest)
// is music of its own, and null is given.
CKVMsg* DoubledMember(CKVMsg& group, CKVMsg& msg)
{
    if (!IsNoteOrChord(msg))
        return nullptr;
    const std::vector<std::pair<short, int>> notes = WrittenNotes(msg);
    for (CKVMsg* member : tickmath::LiveChildren(group)) {
        if (member->m_nPosX == msg.m_nPosX && IsNoteOrChord(*member) &&
            tickmath::IsGrace(*member) == tickmath::IsGrace(msg) && SameLength(*member, msg) &&
            WrittenNotes(*member) == notes)
            return member;
    }
    return nullptr;
}

// The notes a note or chord holds: the note itself or the chord's notes.
std::vector<CKVMsg*> NotesOfEntry(CKVMsg& msg)
{
    if (msg.m_byKind == MSG_NOTE)
        return {&msg};
    std::vector<CKVMsg*> notes;
    for (CKVMsg* child : tickmath::LiveChildren(msg))
        if (child->m_byKind == MSG_NOTE)
            notes.push_back(child);
    return notes;
}

// Whether a note holds a link of that kind that starts at it (`starting`)
// or ends there.
bool HoldsLinkAt(CKVMsg& note, BYTE kind, bool starting)
{
    for (CKVMsg* child : tickmath::LiveChildren(note)) {
        if (child->m_byKind == kind && (starting ? tielink::StartOf(*child) : tielink::EndOf(*child)) == &note)
            return true;
    }
    return false;
}

// Before a double goes: each tie and slur of its notes passes to the note
// of the member it doubles at the same height, so that the note at its
// other end stays tied or slurred to the note heard there. Where that note
// holds such a link at that end already, or the other end stands in a
// measure the command may not change, the link goes with the double.
void PassLinksToDoubled(CKVMeas& meas, CKVMsg& dbl, CKVMsg& member)
{
    const std::vector<CKVMsg*> heirs = NotesOfEntry(member);
    for (CKVMsg* note : NotesOfEntry(dbl)) {
        const auto heir = std::find_if(heirs.begin(), heirs.end(), [note](CKVMsg* h) {
            return h->m_nPosY == note->m_nPosY && h->GetMidiKey() == note->GetMidiKey();
        });
        if (heir == heirs.end())
            continue;
        for (CKVMsg* link : tickmath::LiveChildren(*note)) {
            if (!tickmath::IsTieOrSlur(*link))
                continue;
            CKVMsg* first = tielink::StartOf(*link);
            CKVMsg* second = tielink::EndOf(*link);
            const bool starting = first == note;
            CKVMsg* partner = starting ? second : first;
            if (!first || !second || (!starting && second != note) || partner == note || partner == *heir)
                continue;
            CKVMeas* far = tickmath::MeasureOf(partner);
            if (!far || (far != &meas && !tielink::MayChangeNow(*far)) ||
                HoldsLinkAt(**heir, link->m_byKind, starting))
                continue;
            if (starting)
                tielink::CopyLinkOnto(*link, **heir, *partner);
            else
                tielink::CopyLinkOnto(*link, *partner, **heir);
        }
    }
}

// Whether a member of a group comes after msg in the voice: it stands
// right of it or, at its place, the measure's time walk puts it later (a
// later performed start, or the same one and higher up). Marks stay last.
bool ComesAfter(const CKVMsg& member, const CKVMsg& msg)
{
    if (member.m_byKind == MSG_NOTEMARK)
        return true;
    if (member.m_nPosX != msg.m_nPosX)
        return member.m_nPosX > msg.m_nPosX;
    if (member.m_nPerformStart != msg.m_nPerformStart)
        return member.m_nPerformStart > msg.m_nPerformStart;
    return member.m_nPosY < msg.m_nPosY;
}

// Takes msg into the group at its place in the voice. Unlike the sorted
// insertion of a container, nothing at the place or height of a member is
// refused: a group that left such a symbol out would lose it or part it
// from the music around it. The index, or a negative value when memory
// fails for the reference.
short JoinInVoiceOrder(CKVMsg& group, CKVMsg* msg)
{
    short index = group.GetMsgNum();
    for (short i = 0; i < group.GetMsgNum(); ++i) {
        const CKVMsg* member = measplace::ChildAt(group, i);
        if (member && ComesAfter(*member, *msg)) {
            index = i;
            break;
        }
    }
    return group.InsertMsg(index, msg, kHolderOwns, kParentAbove);
}

// The beam group that one window of BindByBeam gathers.
class WindowGroup {
public:
    WindowGroup(CKVMeas& meas, BYTE voice, int placement) : m_meas(meas), m_voice(voice), m_placement(placement) {}

    bool IsOpen() const { return m_group != nullptr; }
    WORD TupletWord() const { return m_tuplet; }
    double FirstPlayTime() const { return m_firstPlay; }
    int MemberCount() { return static_cast<int>(tickmath::LiveChildren(*m_group).size()); }

    // The first candidate becomes the group: a beam group is taken over,
    // any other symbol gets a group around it. False when no group could be
    // made.
    bool Begin(CKVMsg* first)
    {
        if (first->m_byKind == MSG_BEAM) {
            const std::vector<CKVMsg*> members = tickmath::LiveChildren(*first);
            if (members.empty())
                return false;
            Unlink(m_meas, first);
            // It comes back with a fresh id when it is linked again.
            CTypedPtrArray<CPtrArray, CKVMsg*>& map = m_meas.m_pSystem->m_arrMsgMap;
            const DWORD id = first->m_dwMsgId;
            if (id < static_cast<DWORD>(map.GetSize()) && map.GetAt(static_cast<int>(id)) == first)
                map.SetAt(static_cast<int>(id), nullptr);
            first->m_dwMsgId = 0;
            m_group = first;
            m_takenOver = true;
            m_tuplet = members.front()->m_wObjWord;
            m_firstPlay = members.front()->GetPlayTimeDouble();
            return true;
        }
        CKVMsg* group = first->CreateBeam();
        if (!group)
            return false;
        Unlink(m_meas, first);
        m_group = group;
        m_tuplet = first->m_wObjWord;
        m_firstPlay = first->GetPlayTimeDouble();
        return true;
    }

    // Takes a later candidate into the group. It leaves the measure only
    // once the group holds it (a beam group: once the group holds all its
    // members): memory that fails for a reference gives the group up and
    // leaves the candidate where it was.
    void Add(CKVMsg* msg)
    {
        if (msg->m_byKind == MSG_BEAM) {
            AddMembersOf(msg);
            return;
        }
        if (!Join(msg))
            return;
        Unlink(m_meas, msg);
        msg->MakeSubBeam(kSubBeamJoin, kBreakOtherLevels);
    }

    // Whether memory failed: the group was given up and the walk ends.
    bool OutOfMemory() const { return m_outOfMemory; }

    // Closes the group: with fewer than two members it is dissolved, else it
    // is linked into the measure and laid out. The group when it stands.
    CKVMsg* Close()
    {
        CKVMsg* group = LinkOrDissolve(m_group, m_meas, m_outOfMemory);
        if (!group)
            return nullptr;
        group->TupletPosOrderOfNote();
        // A group taken over unchanged keeps the layout it has.
        if (m_takenOver && !m_added)
            return group;
        group->UpdatePos(m_placement);
        if (group->BeamOrder() < 2) {
            DeleteContainer(m_meas, group);
            return nullptr;
        }
        group->ChangeNoteDirection(StemSetting(m_meas, m_voice), kKeepGraceStems);
        return group;
    }

private:
    // A beam group's members join the open group.
    void AddMembersOf(CKVMsg* candidate)
    {
        std::vector<CKVMsg*> joined;
        for (CKVMsg* member : tickmath::LiveChildren(*candidate)) {
            if (JoinInVoiceOrder(*m_group, member) < 0) {
                // The candidate still holds the members taken so far.
                for (CKVMsg* taken : joined)
                    Unlink(*m_group, taken);
                GiveUpForMemory();
                return;
            }
            joined.push_back(member);
        }
        m_added = m_added || !joined.empty();
        Unlink(m_meas, candidate);
        for (CKVMsg* member : joined)
            Unlink(*candidate, member);
        DeleteContainer(m_meas, candidate);
    }

    // Adds the reference to msg; false when memory fails, after the group
    // was given up.
    bool Join(CKVMsg* msg)
    {
        if (JoinInVoiceOrder(*m_group, msg) < 0) {
            GiveUpForMemory();
            return false;
        }
        m_added = true;
        return true;
    }

    void GiveUpForMemory()
    {
        GiveUp(m_group, m_meas);
        m_outOfMemory = true;
    }

    CKVMeas& m_meas;
    BYTE m_voice;
    int m_placement;
    CKVMsg* m_group = nullptr;
    bool m_takenOver = false;
    bool m_added = false;
    bool m_outOfMemory = false;
    WORD m_tuplet = 0xFFFF;
    double m_firstPlay = 0.0;
};

// The group that BindGroupByBeam and BindGroupGraceNoteByBeam gather.
class RangeGroup {
public:
    RangeGroup(CKVMeas& meas, int direction, bool firstPass)
        : m_meas(meas), m_direction(direction), m_firstPass(firstPass)
    {
    }

    bool IsOpen() const { return m_group != nullptr; }

    // Whether memory failed: the group was given up and the walk ends.
    bool OutOfMemory() const { return m_outOfMemory; }

    // The group is made before the symbol leaves the measure: without
    // memory for it the symbol stays where it was.
    void Begin(CKVMsg* msg)
    {
        m_group = msg->CreateBeam();
        if (!m_group) {
            m_outOfMemory = true;
            return;
        }
        m_meas.DeleteMsg(msg, kUnlinkOnly);
    }

    // A later symbol leaves the measure once the group holds it: without
    // memory for its reference it stays where it was, and so do the
    // members the group took before. A double of a member goes only with
    // the group closed: until then it stays where it is.
    void Add(CKVMsg* msg)
    {
        if (m_firstPass && GetDuplicateDrop()) {
            if (CKVMsg* member = DoubledMember(*m_group, *msg)) {
                m_doubles.emplace_back(msg, member);
                return;
            }
        }
        if (JoinInVoiceOrder(*m_group, msg) < 0) {
            GiveUp(m_group, m_meas);
            m_outOfMemory = true;
            return;
        }
        m_meas.DeleteMsg(msg, kUnlinkOnly);
        msg->MakeSubBeam(kSubBeamJoin, kBreakOtherLevels);
    }

    // Whether a double went: the voice's start times counted it.
    bool Dropped() const { return m_dropped; }

    // Closes the open group; atQuarter when a quarter or longer ends it in
    // the middle of a pass. The group when it stands.
    CKVMsg* Close(bool atQuarter)
    {
        CKVMsg* group = LinkOrDissolve(m_group, m_meas, m_outOfMemory);
        DropDoubles();
        if (!group)
            return nullptr;
        if (atQuarter) {
            group->ChangeNoteDirection(m_direction, kKeepGraceStems);
            if (group->BeamOrder() < 2) {
                m_meas.DeleteMsg(group, kUnlinkAndFree);
                return nullptr;
            }
            group->UpdatePos(0);
            return group;
        }
        if (group->BeamOrder() < 2) {
            m_meas.DeleteMsg(group, kUnlinkAndFree);
            return nullptr;
        }
        group->UpdatePos(0);
        group->ChangeNoteDirection(m_direction, kKeepGraceStems);
        group->TupletPosOrderOfNote();
        return group;
    }

private:
    // The exact doubles of members the closed group met, in the first pass
    // while doubles are dropped: they go, unless memory failed for the
    // group, which leaves every note where it was.
    void DropDoubles()
    {
        std::vector<std::pair<CKVMsg*, CKVMsg*>> doubles;
        doubles.swap(m_doubles);
        if (m_outOfMemory)
            return;
        for (const auto& [msg, member] : doubles) {
            m_meas.DeleteMsg(msg, kUnlinkOnly);
            msg->MakeSubBeam(kSubBeamJoin, kBreakOtherLevels);
            // A tuplet it starts or ends passes to the notes left (making the
            // tuplets again drops a double that ends the run just made).
            tuplets::HandOver(*msg, SoundingOrder(m_meas));
            // The ties and slurs of its notes pass to the member's notes
            // where they may; the rest leave their other notes before it
            // goes, so that no partner keeps a tie flag or a reference to it.
            if (CKVDoc* doc = DocOf(m_meas)) {
                PassLinksToDoubled(m_meas, *msg, *member);
                doc->TieSlurMsgDelProc(msg);
                if (doc->m_pLastMember == msg)
                    doc->m_pLastMember = nullptr;
            }
            m_meas.m_pSystem->RemoveMsgFromMap(msg->m_dwMsgId);
            m_dropped = true;
        }
    }

    CKVMeas& m_meas;
    int m_direction;
    bool m_firstPass;
    CKVMsg* m_group = nullptr;
    // Each double met with the member it doubles.
    std::vector<std::pair<CKVMsg*, CKVMsg*>> m_doubles;
    bool m_dropped = false;
    bool m_outOfMemory = false;
};

// Beams the voice's symbols with from <= position <= to into groups, the
// meter aside: a pass over the normal symbols and one over the grace
// symbols, as asked. The group that stands at the end of the first pass
// made, else the last one of the other.
CKVMsg* BeamRange(CKVMeas& meas, BYTE voice, short from, short to, int direction, bool normalPass, bool gracePass)
{
    meas.ResetGetNextMsg(kChordsWhole, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
    meas.RemainNoteRest();
    // The layout calls below rebuild the measure's walk list.
    const std::vector<DWORD> walk = measplace::WalkIds(meas);

    CKVMsg* result = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        const bool grace = pass == 1;
        if ((grace && !gracePass) || (!grace && !normalPass))
            continue;
        RangeGroup group(meas, direction, !grace);
        CKVMsg* standing = nullptr;
        for (DWORD id : walk) {
            if (group.OutOfMemory())
                break;
            CKVMsg* msg = Lookup(meas, id);
            if (!msg)
                continue;
            if (msg->m_nPosX > to)
                break;
            if (msg->m_byVoice != voice || msg->m_nPosX < from || !IsDirectChild(meas, msg))
                continue;
            const bool isGrace = tickmath::IsGrace(*msg);
            if (!grace && (isGrace || msg->IsTremoloNote()))
                continue;
            if (grace && !isGrace) {
                // Grace notes before different main notes never share a
                // beam.
                if (CKVMsg* closed = group.Close(true))
                    standing = closed;
                continue;
            }
            if (IsQuarterOrLonger(*msg)) {
                if (CKVMsg* closed = group.Close(true))
                    standing = closed;
                continue;
            }
            if (!group.IsOpen()) {
                if (msg->m_byKind != MSG_REST)
                    group.Begin(msg);
                continue;
            }
            group.Add(msg);
        }
        if (CKVMsg* closed = group.Close(false))
            standing = closed;
        if (!result)
            result = standing;
        if (group.Dropped())
            meas.UpdateStartTime(voice, 0, 0, kPerformedStartStays);
        // What memory left unmade stays as it is; the failure is reported.
        if (group.OutOfMemory())
            return nullptr;
    }
    return result;
}

// Beams the voice's beat groups that start in [from, end): groups of
// eighths, or of 16ths when the first note of the beat is shorter than an
// eighth.
void BeamBeats(CKVMeas& meas, BYTE voice, int from, int end, int placement)
{
    for (int t = from; t < end;) {
        // A group end that does not lie ahead (damaged tick unit or meter)
        // ends the walk.
        int d = meas.AutoBeamGetDur(1, t);
        if (d <= 0)
            return;
        const int kind = meas.GetNoteKind(voice, static_cast<short>(t), static_cast<short>(d));
        if (kind == -1) {
            t += d;
            continue;
        }
        if (kind > DUR_EIGHTH) {
            d = meas.AutoBeamGetDur(0, t);
            if (d <= 0)
                return;
        }
        meas.BindByBeam(voice, static_cast<short>(t), static_cast<short>(d), placement);
        t += d;
    }
}

} // namespace

int CKVMeas::AutoBeamGetNotesNum(int coarse, int t)
{
    const short beats = m_nTimeNum;
    switch (m_nTimeDen) {
    case 2:
        if (beats == 1)
            return coarse ? 2 : 4;
        if (beats == 2)
            return 4;
        return coarse ? AutoBeamGetNotesNumInCustomMeas(coarse, t) : 4;
    case 4:
        if (beats == 3)
            return coarse ? 2 : 4;
        if (beats == 4)
            return coarse && GetMidiFileRead() ? 2 : 4;
        if (beats == 5)
            return coarse ? AutoBeamGetNotesNumInCustomMeas(coarse, t) : 4;
        return 4;
    case 8:
        if (beats == 3 || beats == 6 || beats == 9 || beats == 12)
            return coarse ? 3 : 6;
        return AutoBeamGetNotesNumInCustomMeas(coarse, t);
    default:
        return AutoBeamGetNotesNumInCustomMeas(coarse, t);
    }
}

int CKVMeas::AutoBeamGetNotesNumInCustomMeas(int coarse, int t)
{
    const int beats = m_nTimeNum;
    if (beats % 3 == 0)
        return coarse ? 3 : 6;
    if (beats % 4 == 0)
        return 4;
    const int units = coarse ? 2 * beats : 4 * beats;
    const int rest = units % 4;
    if (rest == 0)
        return 4;
    // Groups of four units up to the last, shorter group of the measure.
    const std::int64_t done = static_cast<std::int64_t>(t) * units;
    const std::int64_t lastStart = static_cast<std::int64_t>(units - rest) * m_nLength;
    return done < lastStart ? 4 : rest;
}

int CKVMeas::AutoBeamGetDur(int coarse, int t)
{
    const DWORD ticks = tickmath::TicksPerQuarter(this);
    const std::int64_t unit = coarse ? ticks / 2 : ticks / 4;
    std::int64_t s = 0;
    while (s <= t) {
        // A unit or group size that does not move s on (damaged ticks per
        // quarter or time signature) has no group end.
        const std::int64_t step = unit * AutoBeamGetNotesNum(coarse, static_cast<int>(s));
        if (step <= 0)
            return 0;
        s += step;
    }
    const std::int64_t dur = s - t;
    return dur > INT_MAX ? INT_MAX : static_cast<int>(dur);
}

int CKVMeas::GetNoteKind(BYTE voice, short t, short d)
{
    return FirstNoteCode(*this, voice, t, t + d, 0);
}

void CKVMeas::AutoBindByBeam(BYTE voice, int placement)
{
    const DWORD ticks = tickmath::TicksPerQuarter(this);
    if (m_nLength <= 0 || ticks < kMinTicksPerQuarter)
        return;
    // Placed by time, the new groups' notes move; their grace notes go
    // with them.
    if (placement)
        LinkGraceNotesByPlace();

    // A composite meter (3+2+2 over 8) beams each of its parts as one group,
    // when the parts make up the measure exactly.
    int numerators[3];
    int denominators[3];
    std::int64_t total = 0;
    bool fits = true;
    for (int i = 0; i < 3; ++i) {
        numerators[i] = TimeTextField(m_szTimeNumText, i);
        denominators[i] = TimeTextField(m_szTimeDenText, i);
        const std::int64_t product = static_cast<std::int64_t>(ticks) * numerators[i];
        if (product > INT_MAX || product < INT_MIN)
            fits = false;
        else if (denominators[i] != 0)
            total += MulDiv(static_cast<int>(product), 4, denominators[i]);
    }
    if (fits && total == m_nLength) {
        DWORD start = 0;
        for (int i = 0; i < 3; ++i) {
            if (denominators[i] == 0)
                continue;
            const DWORD length =
                ticks * static_cast<DWORD>(numerators[i]) * 4u / static_cast<DWORD>(denominators[i]);
            BindByBeam(voice, static_cast<short>(start), static_cast<short>(length), placement);
            start += length;
        }
    } else {
        BeamBeats(*this, voice, 0, m_nLength, placement);
    }
    if (placement)
        KeepGraceNotesByTheirNotes(voice);
}

void CKVMeas::AutoBindByBeam(BYTE voice, short from, short to, int, int placement)
{
    const DWORD ticks = tickmath::TicksPerQuarter(this);
    if (m_nLength <= 0 || ticks < kMinTicksPerQuarter)
        return;

    // The time that the voice's symbols between the two positions take.
    int start = 0;
    int sum = 0;
    bool found = false;
    for (CKVMsg* msg : tickmath::LiveChildren(*this)) {
        if (msg->m_byVoice != voice || !tickmath::IsVoiceEntry(*msg) || msg->m_nPosX < from)
            continue;
        if (msg->m_nPosX > to)
            break;
        if (!found)
            start = msg->GetStartTime();
        found = true;
        sum += msg->GetPlayTime();
    }
    if (!found)
        return;

    BeamBeats(*this, voice, start, start + sum, placement);
}

CKVMsg* CKVMeas::BindByBeam(BYTE voice, short tFrom, short dFrom, int placement)
{
    if (m_nLength <= 0 || !m_pSystem)
        return nullptr;
    int t = tFrom;
    int d = dFrom;
    // Every new start shortens the window, so the walk ends.
    while (d > 0) {
        // The candidates: the voice's notes, rests, chords and groups that
        // start in the window. Taken as ids: the walk changes the list.
        std::vector<DWORD> candidates;
        for (CKVMsg* msg : tickmath::LiveChildren(*this)) {
            if (!tickmath::IsVoiceEntry(*msg) || msg->m_byVoice != voice || (msg->m_wFlag & MSGFLAG_GRACE) ||
                msg->IsTremoloNote())
                continue;
            const int start = msg->GetStartTime();
            if (start >= t && start < t + d && msg->GetPlayTime() > 0)
                candidates.push_back(msg->m_dwMsgId);
        }

        WindowGroup group(*this, voice, placement);
        int acc = 0;
        bool again = false;
        bool full = false;
        int nextT = 0;
        int nextD = 0;
        for (DWORD id : candidates) {
            CKVMsg* msg = Lookup(*this, id);
            if (!msg || !IsDirectChild(*this, msg))
                continue;
            const double play = msg->GetPlayTimeDouble();
            if (!group.IsOpen()) {
                if (msg->m_byKind == MSG_REST)
                    continue;
                if (IsNoteOrChord(*msg) && IsQuarterOrLonger(*msg)) {
                    // Stepped over; the rest of the window starts after it.
                    const int length = msg->GetPlayTime();
                    d -= length;
                    again = d > 0;
                    nextT = t + length;
                    nextD = d;
                    break;
                }
            } else {
                const WORD tuplet = group.TupletWord();
                bool ends = false;
                if (msg->m_byKind != MSG_BEAM) {
                    if (IsQuarterOrLonger(*msg)) {
                        const double left = d - acc - play;
                        again = left > 0;
                        nextT = t + static_cast<int>(acc + play);
                        nextD = static_cast<int>(left);
                        break;
                    }
                    ends = msg->m_wObjWord != tuplet ||
                           (tuplet != 0 && msg->m_nPerformStart >= t + (tuplet & 0xFF) * group.FirstPlayTime());
                } else {
                    const std::vector<CKVMsg*> members = tickmath::LiveChildren(*msg);
                    ends = members.empty() || members.front()->m_wObjWord != tuplet ||
                           (tuplet != 0 && group.MemberCount() >= (tuplet & 0xFF));
                }
                if (ends) {
                    // A different tuplet, or a full one: the window goes on
                    // after what the group holds.
                    again = acc > 0;
                    nextT = t + acc;
                    nextD = d - acc;
                    break;
                }
            }
            const double gathered = acc + play;
            if (gathered > d) {
                full = true;
                break;
            }
            acc = static_cast<int>(gathered);
            if (!group.IsOpen()) {
                if (!group.Begin(msg))
                    break;
            } else {
                group.Add(msg);
                if (group.OutOfMemory())
                    return nullptr;
            }
        }
        CKVMsg* closed = group.Close();
        // What memory left unmade stays as it is; the failure is reported.
        if (group.OutOfMemory())
            return nullptr;
        if (!again)
            return full ? closed : nullptr;
        t = nextT;
        d = nextD;
    }
    return nullptr;
}

namespace {

// The binders below re-beam a stretch whose groups they break first. The
// new groups need not take every member back, so a stretch whose members
// could crowd the measure past its record keeps the groups it has.
bool MayRebeam(CKVMeas& meas, BYTE voice, short from, short to, bool keepGraceGroups)
{
    return CVoiceRoom::TakesDissolve(meas, voice, from, to, keepGraceGroups);
}

} // namespace

void CKVMeas::BindByBeam(BYTE voice, short from, short to, int placement, int arg)
{
    if (!MayRebeam(*this, voice, from, to, true))
        return;
    DisAssembleBeam(voice, from, to, kKeepGraceBeams);
    AutoBindByBeam(voice, from, to, arg, placement);
}

CKVMsg* CKVMeas::BindGroupByBeam(BYTE voice, short from, short to, int direction)
{
    if (!MayRebeam(*this, voice, from, to, false))
        return nullptr;
    DisAssembleBeam(voice, from, to, kBreakGraceBeams);
    return BeamRange(*this, voice, from, to, direction, true, true);
}

CKVMsg* CKVMeas::BindGroupGraceNoteByBeam(BYTE voice, short from, short to, int direction)
{
    if (!MayRebeam(*this, voice, from, to, false))
        return nullptr;
    DisAssembleGraceNoteBeam(voice, from, to);
    return BeamRange(*this, voice, from, to, direction, false, true);
}

void CKVMeas::AutoBindGraceNoteByBeam(BYTE voice)
{
    ResetGetNextMsg(kChordsWhole, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
    // The re-beaming below rebuilds the walk list.
    const std::vector<DWORD> walk = measplace::WalkIds(*this);
    short first = 0;
    short last = 0;
    bool open = false;
    for (DWORD id : walk) {
        CKVMsg* msg = Lookup(*this, id);
        if (!msg)
            continue;
        last = msg->m_nPosX;
        if (!IsNoteOrChord(*msg))
            continue;
        if (tickmath::IsGrace(*msg)) {
            msg->ChangeNoteDirection(kStemDefault, kTurnGraceStems);
            if (!open)
                first = msg->m_nPosX;
            open = true;
            continue;
        }
        // Each main note re-beams the grace notes up to it.
        open = false;
        BindGroupGraceNoteByBeam(voice, first, msg->m_nPosX, kStemDefault);
    }
    if (open)
        BindGroupGraceNoteByBeam(voice, first, last, kStemDefault);
}

namespace {

// Whether a note sounds with the notes of a chord: the same value, dots,
// tuplet and grace flag.
bool SoundsWith(const CKVMsg& chord, const CKVMsg& note)
{
    return tickmath::DurationCode(chord) == tickmath::DurationCode(note) && chord.m_byDots == note.m_byDots &&
           chord.m_wObjWord == note.m_wObjWord && tickmath::IsGrace(chord) == tickmath::IsGrace(note);
}

} // namespace

void CKVMeas::AutoBindByChord(BYTE voice)
{
    if (!m_pSystem)
        return;
    CKVMsg* chord = nullptr;
    short chordX = 0;

    // Lays the open chord out and links it into the measure; a chord of one
    // note gives its note back.
    auto close = [&]() {
        CKVMsg* done = chord;
        chord = nullptr;
        if (!done)
            return;
        done->UpdatePos(0);
        const std::vector<CKVMsg*> members = tickmath::LiveChildren(*done);
        if (members.size() < 2) {
            if (!members.empty())
                ReturnToMeasure(*done, members.front(), *this);
            DeleteContainer(*this, done);
            return;
        }
        if (AddMsg(done, kHolderOwns) != 0)
            return;
        // A measure that refuses the chord, or memory that fails for its
        // reference, gets the notes back as they were.
        for (CKVMsg* member : members)
            HandBack(*done, member, *this);
        DeleteContainer(*this, done);
    };

    for (short i = 0; i < GetMsgNum();) {
        const short before = GetMsgNum();
        CKVMsg* msg = GetMsg(i);
        if (!msg) {
            if (GetMsgNum() == before)
                ++i;
            continue;
        }
        if (msg->m_byKind != MSG_NOTE || msg->m_byVoice != voice) {
            ++i;
            continue;
        }
        if (chord && msg->m_nPosX == chordX) {
            // A note that does not sound with the chord (another length, or
            // a grace note beside main notes) stays a note of its own: the
            // chord would give it the chord's length.
            if (!SoundsWith(*chord, *msg)) {
                ++i;
                continue;
            }
            const short joined = chord->AddMsgToChord(msg);
            if (joined >= 0) {
                Unlink(*this, msg);
            } else if (joined == kChordNoMemory) {
                // The chord is given up whole, and the walk ends.
                GiveUp(chord, *this);
                break;
            } else {
                // A second note of the same pitch stays where it is.
                ++i;
            }
            continue;
        }
        if (chord) {
            // Linking the chord re-sorts the list; the note is met again.
            close();
            const short again = beamgroups::IndexOfChild(*this, msg->m_dwMsgId);
            if (again >= 0)
                i = again;
            continue;
        }
        // Without memory for a chord the walk ends: a later note of this
        // place would make a chord without this one.
        chord = msg->CreateChord();
        if (!chord)
            break;
        chordX = msg->m_nPosX;
        Unlink(*this, msg);
    }
    close();
    UpdateStartTime(voice, 1, 1, kPerformedStartStays);
}
