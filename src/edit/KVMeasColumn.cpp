// Moving the symbols of a measure column horizontally: the column of a note
// or rest, its measures on every staff, each symbol's new x, and the order
// each voice keeps where those places would cross.

#include "document/KVDoc.h"

#include "MemoryGuard.h"
#include "model/KVBlock.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/TickMath.h"
#include "timing/SpacingSpelling.h"
#include "timing/SpacingState.h"
#include "timing/TieLinks.h"

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace {

// An x right of the moved symbol keeps its share of the room right of it.
bool RightOf(short x, short oldX, short newX, short& out)
{
    if (oldX == CKVMeas::SCALE)
        return false;
    out = static_cast<short>(newX + MulDiv(CKVMeas::SCALE - newX, x - oldX, CKVMeas::SCALE - oldX));
    return true;
}

// The place the move gives a note, rest or chord at x starting at `start`.
short ColumnPlace(short x, short start, short oldX, short newX, int byTime, short t)
{
    short moved = x;
    if (!byTime) {
        if (x == oldX)
            moved = newX;
        else if (x > oldX)
            RightOf(x, oldX, newX, moved);
    } else if (start == t) {
        moved = newX;
    } else if (start > t) {
        RightOf(x, oldX, newX, moved);
    } else if (oldX != 0) {
        moved = static_cast<short>(MulDiv(newX, x, oldX));
    }
    return moved;
}

// One entry of a voice (a note, rest or chord, a grace note too): its place
// before the move, the place the move gives it, whether it stood in the
// moved column (there it goes where the user put the column), and the
// places a tie to another voice keeps it within.
struct VoiceEntry {
    CKVMsg* msg;
    int was;
    int to = 0;
    bool column = false;
    int low = INT_MIN;
    int high = INT_MAX;
};

// A voice's entries in the order it plays them: its notes, rests and
// chords by start time, each after the grace notes that lead into it (as
// LinkGraceNotesByPlace linked them, left to right), and the grace notes
// that wait for a note after its last one at the end.
std::vector<VoiceEntry> PlayingOrder(const std::vector<VoiceEntry>& entries)
{
    std::vector<VoiceEntry> graces;
    std::vector<VoiceEntry> mains;
    for (const VoiceEntry& entry : entries)
        (tickmath::IsGrace(*entry.msg) ? graces : mains).push_back(entry);
    std::stable_sort(mains.begin(), mains.end(), [](const VoiceEntry& a, const VoiceEntry& b) {
        return a.msg->m_nStartTime < b.msg->m_nStartTime;
    });
    std::stable_sort(graces.begin(), graces.end(),
                     [](const VoiceEntry& a, const VoiceEntry& b) { return a.was < b.was; });
    std::vector<VoiceEntry> ordered;
    std::vector<bool> placed(graces.size(), false);
    for (const VoiceEntry& main : mains) {
        for (size_t g = 0; g < graces.size(); ++g) {
            if (!placed[g] && graces[g].msg->m_pMainNote == main.msg) {
                ordered.push_back(graces[g]);
                placed[g] = true;
            }
        }
        ordered.push_back(main);
    }
    for (size_t g = 0; g < graces.size(); ++g) {
        if (!placed[g])
            ordered.push_back(graces[g]);
    }
    return ordered;
}

// A voice is timed in the order of its places. The move scales each side
// of the column on its own, by place or by time, so where a voice's places
// did not follow the column's (a staff whose columns are not aligned with
// the moved one's) two of its entries may cross, and the voice would play
// them the other way round. The voice keeps its order: as many entries as
// can stand where the move puts them do (those of the column first), and
// the others share the room between them, each in proportion to where it
// stood, a place apart from the entry before it wherever it stood apart,
// and inside the measure.
class VoiceOrder {
public:
    // The entries in playing order, their places given.
    explicit VoiceOrder(const std::vector<VoiceEntry>& entries)
        : m_entries(entries), m_n(static_cast<int>(entries.size())), m_steps(entries.size(), 0)
    {
        for (int i = 0; i < m_n; ++i) {
            if (i > 0)
                m_steps[Index(i)] = m_steps[Index(i - 1)] + (At(i).was != At(i - 1).was ? 1 : 0);
            m_lo = std::min(m_lo, At(i).was);
            m_hi = std::max(m_hi, At(i).was);
        }
    }

    // The places that keep the order, one for each entry.
    std::vector<int> Places() const
    {
        std::vector<int> places(Index(m_n));
        int from = -1;
        for (int k : Kept()) {
            places[Index(k)] = At(k).to;
            Share(from, k, places);
            from = k;
        }
        Share(from, m_n, places);
        return places;
    }

private:
    static size_t Index(int i) { return static_cast<size_t>(i); }
    const VoiceEntry& At(int i) const { return m_entries[Index(i)]; }
    // Places that must lie between entries i < j (-1 the measure's start,
    // n its end): one for each entry after i that stood apart from the one
    // before it.
    int Need(int i, int j) const
    {
        if (m_n == 0)
            return 0;
        const int before = i < 0 ? 0 : m_steps[Index(i)];
        return m_steps[Index(std::min(j, m_n - 1))] - before;
    }
    int StepsTo(int i) const { return i < 0 ? 0 : m_steps[Index(i)]; }
    int PlaceOf(int i) const { return i < 0 ? m_lo : i >= m_n ? m_hi : At(i).to; }
    int WasOf(int i) const { return i < 0 ? m_lo : i >= m_n ? m_hi : At(i).was; }
    bool Keepable(int i) const
    {
        const VoiceEntry& e = At(i);
        return e.to >= std::max(m_lo, e.low) && e.to <= std::min(m_hi, e.high);
    }

    // The entries that keep the place the move gave them: the most of them,
    // the column's counting above all others, that leave the ones between
    // them room in their order and on their side of the notes they are tied
    // to (a column put past such a note gives way to the tie).
    std::vector<int> Kept() const
    {
        const int columnWeight = m_n + 1;
        // best[i + 1]: the weight of the best choice that keeps entry i last.
        std::vector<int> best(Index(m_n + 2), -1);
        std::vector<int> from(Index(m_n + 2), -2);
        best[0] = 0;
        for (int i = 0; i <= m_n; ++i) {
            if (i < m_n && !Keepable(i))
                continue;
            const int weight = i == m_n ? 0 : (At(i).column ? columnWeight : 1);
            // Walking back from i: whether the entries after j still fit
            // their ties below i, and the lowest that j may stand at for
            // them to fit above it (less the places each needs).
            bool tiesFit = true;
            int roomAbove = INT_MAX;
            for (int j = i - 1; j >= -1 && tiesFit; --j) {
                const int before = best[Index(j + 1)];
                if (before >= 0 && PlaceOf(i) - PlaceOf(j) >= Need(j, i) && PlaceOf(j) - StepsTo(j) <= roomAbove &&
                    before + weight >= best[Index(i + 1)]) {
                    best[Index(i + 1)] = before + weight;
                    from[Index(i + 1)] = j;
                }
                if (j >= 0) {
                    const int top = std::min(At(j).high, PlaceOf(i) - Need(j, i));
                    tiesFit = At(j).low <= top;
                    roomAbove = std::min(roomAbove, top - StepsTo(j));
                }
            }
        }
        std::vector<int> kept;
        for (int at = from[Index(m_n + 1)]; at >= 0; at = from[Index(at + 1)])
            kept.push_back(at);
        std::reverse(kept.begin(), kept.end());
        return kept;
    }

    // Places the entries strictly between kept entries a and b (-1 the
    // measure's start, n its end): in proportion to where they stood where
    // they stood in order between the two, else evenly.
    void Share(int a, int b, std::vector<int>& places) const
    {
        const int wasA = WasOf(a);
        const int wasB = WasOf(b);
        bool byPlace = wasA < wasB;
        for (int k = a + 1; k < b && byPlace; ++k)
            byPlace = At(k).was >= std::max(wasA, k > a + 1 ? At(k - 1).was : wasA) && At(k).was <= wasB;
        const int toA = PlaceOf(a);
        const int toB = PlaceOf(b);
        // Shared evenly, the last entry before the measure's end stays short
        // of it.
        const int ranks = Need(a, b) + (b >= m_n ? 1 : 0);
        int previous = toA;
        for (int k = a + 1; k < b; ++k) {
            int x = toA;
            if (byPlace)
                x = toA + MulDiv(toB - toA, At(k).was - wasA, wasB - wasA);
            else if (ranks > 0)
                x = toA + MulDiv(toB - toA, Need(a, k), ranks);
            // The order of the voice comes before a tie to another voice;
            // more entries than places (a damaged measure) crowd at the end.
            const int low = toA + Need(a, k);
            const int high = std::max(low, toB - Need(k, b));
            x = std::clamp(std::clamp(x, At(k).low, At(k).high), low, high);
            x = std::max(x, previous + Need(k - 1, k));
            places[Index(k)] = x;
            previous = x;
        }
    }

    const std::vector<VoiceEntry>& m_entries;
    int m_n;
    // m_steps[i]: how many entries up to i stood apart from the one before.
    std::vector<int> m_steps;
    int m_lo = 0;
    int m_hi = CKVMeas::SCALE;
};

// Where an entry of the measure stood, where it stands now, and whether its
// voice keeps its order already.
struct Spot {
    int was = 0;
    int now = 0;
    bool placed = false;
};

// The entries of a measure's voices before a column move, each voice's in
// one list, and the entry each note stands in.
class MeasureEntries {
public:
    MeasureEntries(CKVMeas& meas, const std::vector<DWORD>& walk, short oldX, int byTime, short t)
    {
        for (DWORD id : walk) {
            CKVMsg* msg = tickmath::Resolve(meas, id);
            if (!msg || !tickmath::IsNoteRestChord(*msg))
                continue;
            const bool column = byTime ? msg->m_nStartTime == t : msg->m_nPosX == oldX;
            m_voices[msg->m_byVoice].push_back({msg, msg->m_nPosX, 0, column});
            m_spots[msg] = {msg->m_nPosX, msg->m_nPosX, false};
            for (CKVMsg* note : NotesOf(*msg))
                m_entryOf[note] = msg;
        }
    }

    // After the move: each voice, one after the other, keeps its order. A
    // voice placed first does not yet see a tie from a voice placed after
    // it, so every voice is placed once more within the places the others
    // took: a voice that had to stand past its partner moves that partner on.
    void KeepOrders()
    {
        std::map<const CKVMsg*, int> moved;
        for (auto& [voice, entries] : m_voices) {
            for (const VoiceEntry& entry : entries)
                moved[entry.msg] = entry.msg->m_nPosX;
        }
        for (int round = 0; round < 2; ++round) {
            for (auto& [voice, entries] : m_voices)
                KeepOrder(entries, moved);
        }
    }

private:
    void KeepOrder(const std::vector<VoiceEntry>& entries, const std::map<const CKVMsg*, int>& moved)
    {
        std::vector<VoiceEntry> ordered = PlayingOrder(entries);
        for (VoiceEntry& entry : ordered) {
            entry.to = moved.at(entry.msg);
            BoundByTies(entry);
        }
        const std::vector<int> places = VoiceOrder(ordered).Places();
        for (size_t i = 0; i < ordered.size(); ++i) {
            CKVMsg& msg = *ordered[i].msg;
            if (places[i] != msg.m_nPosX)
                msg.SetNotePos(static_cast<short>(places[i]));
            m_spots[&msg].now = msg.m_nPosX;
            m_spots[&msg].placed = true;
        }
    }

    static std::vector<CKVMsg*> NotesOf(CKVMsg& entry)
    {
        if (entry.m_byKind == MSG_CHORD)
            return measplace::ChordNotes(entry);
        return entry.m_byKind == MSG_NOTE ? std::vector<CKVMsg*> {&entry} : std::vector<CKVMsg*> {};
    }

    // The spot of the entry a note of another voice stands in, once that
    // voice keeps its order; null otherwise.
    const Spot* PlacedPartner(const CKVMsg* note, const CKVMsg& entry) const
    {
        const auto e = note ? m_entryOf.find(note) : m_entryOf.end();
        if (e == m_entryOf.end() || e->second == &entry || e->second->m_byVoice == entry.m_byVoice)
            return nullptr;
        const auto spot = m_spots.find(e->second);
        return spot != m_spots.end() && spot->second.placed ? &spot->second : nullptr;
    }

    // A note tied to a note of another voice keeps the side of it it stood
    // on: turned round, the tie would become a slur.
    void BoundByTies(VoiceEntry& entry) const
    {
        for (CKVMsg* note : NotesOf(*entry.msg)) {
            if (const Spot* from = PlacedPartner(tielink::TiedFrom(*note), *entry.msg); from && from->was < entry.was)
                entry.low = std::max(entry.low, from->now + 1);
            if (const Spot* into = PlacedPartner(tielink::TiedInto(*note), *entry.msg); into && into->was > entry.was)
                entry.high = std::min(entry.high, into->now - 1);
        }
    }

    std::map<BYTE, std::vector<VoiceEntry>> m_voices;
    std::map<const CKVMsg*, Spot> m_spots;
    std::map<const CKVMsg*, CKVMsg*> m_entryOf;
};

// The staves whose measures of the column move with the symbol: those of
// the current ossia block when it shows the staff, else those of its system.
std::vector<CKVStaff*> ColumnStaves(CKVDoc& doc, CKVStaff& staff)
{
    std::vector<CKVStaff*> staves;
    CKVBlock* block = doc.m_pCurBlock;
    if (block && block->m_byKind == CKVBlock::KIND_OSSIA) {
        for (short s = 0; s < block->GetStaffNum(); ++s)
            staves.push_back(block->GetStaff(s));
        for (CKVStaff* shown : staves) {
            if (shown == &staff)
                return staves;
        }
        staves.clear();
    }
    CKVSystem* system = staff.m_pSystem;
    if (system && staff.m_byObjKind == OBJ_STAFF) {
        for (short s = 0; s < system->GetStaffNum(); ++s)
            staves.push_back(system->GetStaff(s));
    } else {
        staves.push_back(&staff);
    }
    return staves;
}

} // namespace

void CKVDoc::ChangeXByTime(CKVMsg* msg, short newX, int byTime)
{
    if (!msg || (msg->m_byKind != MSG_NOTE && msg->m_byKind != MSG_REST))
        return;
    if (newX <= 0 || newX > CKVMeas::SCALE)
        return;
    CKVMeas* meas = tickmath::MeasureOf(msg);
    CKVStaff* staff = meas ? measplace::StaffOf(*meas) : nullptr;
    // The column is the measure's place on its staff, whichever block shows it.
    const short column = staff ? staff->GetMeasIndex(meas) : -1;
    if (column < 0 || !CheckAvailableMemory(1000000))
        return;
    const short oldX = msg->m_nPosX;
    const short t = msg->m_nStartTime;
    m_bModified = 1;
    ResetBackup();
    for (CKVStaff* each : ColumnStaves(*this, *staff)) {
        CKVMeas* target = each ? each->GetMeas(column) : nullptr;
        if (!target)
            continue;
        target->ObjectBackup(kBackupRecorded, kBackupCrossStaff);
        CKVMeas* live = target->GetCurBackupObj();
        (live ? live : target)->ChangeX(oldX, newX, byTime, t);
    }
}

void CKVMeas::ChangeX(short oldX, short newX, int byTime, short t)
{
    const spacing::StepOrder before(*this);
    // Grace notes lead into the notes they stood before.
    LinkGraceNotesByPlace();
    ResetGetNextMsg(kChordsWhole, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
    const std::vector<DWORD> walk = measplace::WalkIds(*this);
    MeasureEntries entries(*this, walk, oldX, byTime, t);
    tickmath::ForEachChild(*this, [&](CKVMsg* msg, short) {
        if (tickmath::IsVoiceEntry(*msg))
            msg->ChangeX(oldX, newX, byTime, t);
        return false;
    });
    entries.KeepOrders();
    measplace::KeepTremoloEndsApart(*this, walk);
    for (DWORD id : tickmath::ChildIds(*this)) {
        if (CKVMsg* group = tickmath::Resolve(*this, id))
            spacing::OrderGroupByPosition(*group);
    }
    // Where a crowded voice had no room to keep its grace notes apart, they
    // go back before their notes; each starts where it then stands, and the
    // voices play in the order they did.
    KeepGraceNotesByTheirNotes(0);
    UpdateStartTime(0, 0, 0, kPerformedStartStays);
    // A note moved past a note of another voice at its step reads other
    // accidentals in force.
    before.SpellWhereChanged();
}

void CKVMsg::ChangeX(short oldX, short newX, int byTime, short t)
{
    if (m_byKind == MSG_BEAM || m_byKind == MSG_CHORD) {
        CKVMsg* first = nullptr;
        CKVMsg* last = nullptr;
        tickmath::ForEachChild(*this, [&](CKVMsg* member, short) {
            if (!tickmath::IsVoiceEntry(*member))
                return false;
            member->ChangeX(oldX, newX, byTime, t);
            if (!first)
                first = member;
            last = member;
            return false;
        });
        if (first) {
            m_nPosX = first->m_nPosX;
            m_nPosX2 = last->m_nPosX;
        }
        return;
    }
    if (m_byKind != MSG_NOTE && m_byKind != MSG_REST)
        return;
    // A tremolo is found by the places of its notes: it moves with them.
    SetNotePos(ColumnPlace(m_nPosX, m_nStartTime, oldX, newX, byTime, t));
}
