// Merging a pasted measure into a measure of the score: making room in the
// voices, inserting the copies, re-timing and trimming what overflows.

#include "model/KVMeas.h"

#include "document/KVDoc.h"
#include "edit/PasteState.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/MeasPlace.h"
#include "model/NodeDoc.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"
#include "timing/InsertState.h"
#include "timing/SpacingSpelling.h"
#include "timing/TieLinks.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kVoices = CKVMeas::VOICES;
constexpr int kHeadWords = 8;

bool IsRhythmic(const CKVMsg& msg)
{
    switch (msg.m_byKind) {
    case MSG_NOTE:
    case MSG_REST:
    case MSG_CHORD:
    case MSG_BEAM:
    case MSG_TREMOLO:
        return true;
    default:
        return false;
    }
}

// A symbol flagged grace, or a group of grace notes without the flag.
bool IsGrace(CKVMsg& msg)
{
    return (msg.m_wFlag & MSGFLAG_GRACE) != 0 || tickmath::IsGraceFigure(msg);
}

bool IsDrumStaff(const CKVStaff* staff)
{
    return staff && (staff->m_byStaffKind == CKVStaff::KIND_DRUM || staff->m_byStaffKind == CKVStaff::KIND_DRUM_SECOND);
}

CKVStaff* StaffOf(CKVMeas& meas)
{
    return meas.m_pParent && (meas.m_byParentKind == OBJ_STAFF || meas.m_byParentKind == OBJ_OSSIA_STAFF)
               ? static_cast<CKVStaff*>(meas.m_pParent)
               : nullptr;
}

bool VoiceHasMusic(CKVMeas& meas, int voice)
{
    for (CKVMsg* msg : tickmath::LiveChildren(meas)) {
        if (msg->m_byVoice == voice && IsRhythmic(*msg))
            return true;
    }
    return false;
}

// Play time of a rhythmic symbol: a beam group counts its members.
int PlayTicks(CKVMsg& msg)
{
    if (msg.m_byKind != MSG_BEAM) {
        msg.CalcPlayTime();
        return msg.GetPlayTime();
    }
    int sum = 0;
    for (CKVMsg* member : tickmath::LiveChildren(msg)) {
        if (tickmath::IsNoteRestChord(*member)) {
            if (!IsGrace(*member)) {
                member->CalcPlayTime();
                sum += member->GetPlayTime();
            }
        }
    }
    return sum;
}

// The notes a key shift applies to: the note itself, or the notes of a
// chord, group or tremolo.
void CollectNotes(CKVMsg& msg, std::vector<CKVMsg*>& notes, int depth)
{
    if (msg.m_byKind == MSG_NOTE) {
        notes.push_back(&msg);
        return;
    }
    if (depth > 3 || !IsRhythmic(msg))
        return;
    for (CKVMsg* member : tickmath::LiveChildren(msg))
        CollectNotes(*member, notes, depth + 1);
}

// Every note under a pasted symbol gets the key shift; the keys before it
// come back afterwards so that the image stays as it was.
struct KeyShift {
    std::vector<std::pair<CKVMsg*, BYTE>> saved;

    void Apply(CKVMsg& msg, int shift)
    {
        if (shift == 0)
            return;
        std::vector<CKVMsg*> notes;
        CollectNotes(msg, notes, 0);
        for (CKVMsg* note : notes) {
            const BYTE key = note->GetMidiKey();
            saved.emplace_back(note, key);
            note->SetMidiKey(static_cast<BYTE>(kvpitch::ClampKey(key + shift)));
        }
    }
    void Restore()
    {
        for (auto& [note, key] : saved)
            note->SetMidiKey(key);
        saved.clear();
    }
};

// Only the head words that both measures hold: a longer source head cannot
// write past the target's, nor a shorter one be read past its end.
void MergeHead(CKVMeas& target, CKVMeas& source)
{
    unsigned char* from = nullptr;
    const short fromLen = source.GetHead(&from);
    if (fromLen <= 0 || !from)
        return;
    unsigned char* to = nullptr;
    const short toLen = target.GetHead(&to);
    if (toLen <= 0 || !to) {
        target.SetHead(fromLen, from);
        return;
    }
    const int words = std::min({fromLen / 2, toLen / 2, kHeadWords});
    for (int i = 0; i < words; ++i) {
        const WORD w = GetWord(from + 2 * i);
        if (w != 0)
            PutWord(to + 2 * i, w);
    }
}

// An overwrite took the old music its time covers before the paste, and
// refused what would run past the measure: it cuts nothing more off the end
// (a measure read from a file may hold more than its time signature).
// An overwrite places its voices by time once the pasted grace notes stand
// beside their notes (`place`): placed before, the notes would leave the
// grace notes that come after them behind. Only the pasted notes take
// their steps from their keys: the old notes keep the spelling the user
// gave them, and the spelling passes after write the accidentals that
// what the paste took away or brought in now asks of them.
void RetimeVoice(CKVMeas& meas, int voice, int overwrite, int autoBeam, bool drum, bool place,
                 const std::set<DWORD>& pasted)
{
    const BYTE v = static_cast<BYTE>(voice);
    meas.UpdateStartTime(v, 1, overwrite, 0);
    if (autoBeam)
        meas.AutoBindByBeam(v, kPlaceAsGiven);
    if (!drum)
        meas.SetParamFromMidiKey(&pasted);
    // A voice whose music runs past the measure (a file may hold more than
    // its time signature) has no place on the measure's scale for what
    // plays after the bar line: placing it by time would move its rests and
    // lone notes there, past the groups that keep their places (a group
    // flagged as grace notes is not placed by time, whatever it holds), and
    // out of the order they play in. It keeps its places.
    if (overwrite && place && meas.GetCurWholeCount(v, -1) <= meas.m_nLength)
        meas.UpdatePos(v, 3, 1, 0);
}

// The notes, rests, chords and beam groups of a measure left to right, and
// at one place in the order they start: each is then fitted after the
// music that comes before it, however a file listed them.
std::vector<CKVMsg*> InPlayingOrder(CKVMeas& meas)
{
    std::vector<CKVMsg*> entries;
    for (CKVMsg* msg : tickmath::LiveChildren(meas))
        if (IsRhythmic(*msg) && !IsGrace(*msg))
            entries.push_back(msg);
    std::stable_sort(entries.begin(), entries.end(), [](const CKVMsg* a, const CKVMsg* b) {
        return a->m_nPosX != b->m_nPosX ? a->m_nPosX < b->m_nPosX : a->m_nStartTime < b->m_nStartTime;
    });
    return entries;
}

// The ids of the notes under a pasted copy.
void NoteIdsOf(CKVMsg& copy, std::set<DWORD>& ids)
{
    std::vector<CKVMsg*> notes;
    CollectNotes(copy, notes, 0);
    for (CKVMsg* note : notes)
        ids.insert(note->m_dwMsgId);
}

// A pasted note keeps the tie flags only of the ties that came with it: the
// other note of a tie may not have fit the measure, or lay outside what was
// copied. The notes that the paste took away again are no longer walked.
void ClearPastedLonelyTieFlags(CKVMeas& meas, const std::set<DWORD>& pasted)
{
    if (pasted.empty())
        return;
    std::vector<CKVMsg*> notes;
    for (CKVMsg* msg : tickmath::LiveChildren(meas))
        CollectNotes(*msg, notes, 0);
    for (CKVMsg* note : notes) {
        if (pasted.count(note->m_dwMsgId))
            tielink::ClearLonelyTieFlags(*note);
    }
}

// While it stands, beaming a range keeps a note or chord that doubles
// another at its place in the group rather than dropping it.
class KeepDuplicates {
public:
    KeepDuplicates() : m_drop(GetDuplicateDrop()) { SetDuplicateDrop(0); }
    ~KeepDuplicates() { SetDuplicateDrop(m_drop); }
    KeepDuplicates(const KeepDuplicates&) = delete;
    KeepDuplicates& operator=(const KeepDuplicates&) = delete;

private:
    int m_drop;
};

// The normal (not grace) notes, rests and chords an entry of a voice holds:
// the entry itself, or the members of a beam group.
std::vector<CKVMsg*> NormalSymbols(CKVMsg& entry)
{
    std::vector<CKVMsg*> symbols;
    for (CKVMsg* msg : entry.m_byKind == MSG_BEAM ? tickmath::Members(entry) : std::vector<CKVMsg*> {&entry})
        if (tickmath::IsNoteRestChord(*msg) && !IsGrace(*msg))
            symbols.push_back(msg);
    return symbols;
}

// The grace notes and chords an entry holds: a grace note, or the members
// of a group of them.
std::vector<CKVMsg*> GraceSymbols(CKVMsg& entry)
{
    std::vector<CKVMsg*> symbols;
    for (CKVMsg* msg : entry.m_byKind == MSG_BEAM ? tickmath::Members(entry) : std::vector<CKVMsg*> {&entry})
        if (IsGrace(*msg))
            symbols.push_back(msg);
    return symbols;
}

// The leftmost and rightmost places an entry's symbols stand at.
std::pair<short, short> PlacesOf(CKVMsg& entry)
{
    short low = entry.m_nPosX;
    short high = entry.m_nPosX;
    if (entry.m_byKind == MSG_BEAM) {
        for (CKVMsg* member : tickmath::Members(entry)) {
            low = std::min(low, member->m_nPosX);
            high = std::max(high, member->m_nPosX);
        }
    }
    return {low, high};
}

// Pasted into one voice, the music of the source's voices plays one after
// the other in the order the paste takes it; entries of two voices that
// met at one place would then stand at one place in one voice, read in
// either order. Each entry that way stands right of the entry before it,
// and what follows it moves on as far, so that each grace note still leads
// into the entry it stood before.
void SetMergedVoicesApart(CKVMeas& source, const std::vector<CKVMsg*>& order)
{
    std::vector<std::pair<CKVMsg*, short>> graces;
    for (CKVMsg* msg : tickmath::LiveChildren(source))
        if (tickmath::IsGraceSymbol(*msg))
            graces.emplace_back(msg, PlacesOf(*msg).first);
    std::vector<short> shifts;
    int shift = 0;
    int floor = SHRT_MIN;
    for (CKVMsg* entry : order) {
        const auto [left, right] = PlacesOf(*entry);
        shift = std::max(shift, floor - left);
        shifts.push_back(static_cast<short>(shift));
        floor = right + shift + 1;
    }
    for (auto& [grace, place] : graces) {
        size_t into = 0;
        while (into < order.size() && PlacesOf(*order[into]).first < place)
            ++into;
        const short by = shifts.empty() ? 0 : shifts[std::min(into, shifts.size() - 1)];
        if (by > 0)
            grace->OffsetX(by);
    }
    for (size_t i = 0; i < order.size(); ++i)
        if (shifts[i] > 0)
            order[i]->OffsetX(shifts[i]);
}

// Moves a symbol, and the notes a group or chord holds, each from its
// place p to place(p).
template <class Place>
void MovePlaces(CKVMsg& msg, const Place& place)
{
    msg.m_nPosX = place(msg.m_nPosX);
    if (msg.m_byKind == MSG_BEAM || msg.m_byKind == MSG_TREMOLO)
        msg.m_nPosX2 = place(msg.m_nPosX2);
    if (msg.m_byKind != MSG_BEAM && msg.m_byKind != MSG_CHORD)
        return;
    for (CKVMsg* member : tickmath::Members(msg))
        if (member != &msg && tickmath::IsNoteRestChord(*member))
            MovePlaces(*member, place);
}

// Moves a symbol of the source from place p >= 0 to p * room / widest:
// closer together, in their order.
void DrawTogether(CKVMsg& msg, int room, int widest)
{
    MovePlaces(msg, [&](short p) { return p > 0 ? static_cast<short>(MulDiv(p, room, widest)) : p; });
}

// Pasted at the caret, the source's places grow by x, and the old music
// from the caret on moves on past them; a measure whose music earlier
// commands left far right of its width has little room left before the
// largest place a symbol holds, and a place past it would wrap round to
// the measure's left. The source's music then draws together, in its
// order, so that it ends where the old music that moves on still fits
// after it.
void FitPastedPlaces(CKVMeas& target, CKVMeas& source, BYTE voice, short x, short fromX)
{
    int moving = 0;
    for (CKVMsg* msg : tickmath::LiveChildren(target)) {
        if ((voice != 0 && msg->m_byVoice != voice) || !tickmath::IsVoiceEntry(*msg))
            continue;
        const auto [left, right] = PlacesOf(*msg);
        if (msg->m_nPosX >= fromX)
            moving = std::max(moving, right - std::min<int>(left, fromX));
    }
    int widest = 0;
    for (CKVMsg* msg : tickmath::LiveChildren(source))
        if (voice == 0 || msg->m_byVoice == voice)
            widest = std::max<int>(widest, PlacesOf(*msg).second);
    // The pasted music's time may take the old music on by a measure's
    // width where it stands closer than its time. Where the old music alone
    // reaches the largest place, the pasted music still keeps a measure's
    // width, up to half the places right of the caret, and the old music
    // draws together into the rest as it moves on.
    const int room = std::max(SHRT_MAX - x - moving - CKVMeas::SCALE - 1,
                              std::min(CKVMeas::SCALE, (SHRT_MAX - x) / 2));
    if (widest <= 0 || widest <= room)
        return;
    for (CKVMsg* msg : tickmath::LiveChildren(source))
        if (voice == 0 || msg->m_byVoice == voice)
            DrawTogether(*msg, std::max(room, 0), widest);
}

// Whether a measure holds rhythmic symbols of more than one voice.
bool HoldsVoices(CKVMeas& meas)
{
    std::set<BYTE> voices;
    for (CKVMsg* msg : tickmath::LiveChildren(meas))
        if (IsRhythmic(*msg))
            voices.insert(msg->m_byVoice);
    return voices.size() > 1;
}

// A voice of the target as the paste meets it: what stands before the
// caret stays; what stands from it on comes after the pasted music, and so
// do the grace notes before the caret that lead into it, which would
// otherwise lead into the pasted music.
struct VoiceAtCaret {
    std::vector<CKVMsg*> stays;
    std::vector<CKVMsg*> moves;

    VoiceAtCaret(CKVMeas& meas, BYTE voice, short fromX)
    {
        std::vector<CKVMsg*> entries;
        // The places of the normal symbols, each with whether it moves.
        std::vector<std::pair<short, bool>> notes;
        short lastStill = SHRT_MIN;
        bool notesMove = false;
        for (CKVMsg* msg : tickmath::LiveChildren(meas)) {
            if (msg->m_byVoice != voice || !tickmath::IsVoiceEntry(*msg))
                continue;
            entries.push_back(msg);
            for (CKVMsg* symbol : NormalSymbols(*msg)) {
                const bool moving = msg->m_nPosX >= fromX;
                notes.emplace_back(symbol->m_nPosX, moving);
                if (moving)
                    notesMove = true;
                else
                    lastStill = std::max(lastStill, symbol->m_nPosX);
            }
        }
        for (CKVMsg* msg : entries) {
            const bool moving = IsGrace(*msg) ? GraceMoves(*msg, notes, fromX, notesMove, lastStill)
                                              : msg->m_nPosX >= fromX;
            (moving ? moves : stays).push_back(msg);
        }
        KeepGracesBeforeStaying(notes);
    }

    // The note a grace note at `place` leads into: the first at or right of
    // it; null when none is.
    static const std::pair<short, bool>* Led(short place, const std::vector<std::pair<short, bool>>& notes)
    {
        const std::pair<short, bool>* led = nullptr;
        for (const auto& note : notes)
            if (note.first >= place && (!led || note.first < led->first))
                led = &note;
        return led;
    }

    // A grace note goes with the note it leads into, the first at or right
    // of its place: at the caret beside a note of a group begun before it,
    // it stays with that note. Grace notes after every note lead into none:
    // those after the last note that stays follow the pasted music where
    // later notes move, and so do those from the caret on.
    static bool GraceMoves(CKVMsg& grace, const std::vector<std::pair<short, bool>>& notes, short fromX,
                           bool notesMove, short lastStill)
    {
        const short place = PlacesOf(grace).first;
        if (const std::pair<short, bool>* led = Led(place, notes))
            return led->second;
        return grace.m_nPosX >= fromX || (notesMove && place > lastStill);
    }

    // A grace note that stays (the last of a group begun before the caret)
    // may stand between a grace note and the note both lead into, which
    // moves: the grace note left of it then stays too, and both lead into
    // the pasted music in their order, rather than part round it.
    void KeepGracesBeforeStaying(const std::vector<std::pair<short, bool>>& notes)
    {
        for (bool kept = true; kept;) {
            kept = false;
            std::vector<short> still;
            for (CKVMsg* msg : stays)
                for (CKVMsg* symbol : GraceSymbols(*msg))
                    still.push_back(symbol->m_nPosX);
            for (auto it = moves.begin(); it != moves.end();) {
                const short place = PlacesOf(**it).first;
                const std::pair<short, bool>* led = Led(place, notes);
                const short before = led ? led->first : SHRT_MAX;
                if (IsGrace(**it) &&
                    std::any_of(still.begin(), still.end(), [&](short p) { return p >= place && p <= before; })) {
                    stays.push_back(*it);
                    it = moves.erase(it);
                    kept = true;
                } else {
                    ++it;
                }
            }
        }
    }

    // The ticks of the normal symbols that stay: where the caret stands in
    // the voice's time.
    int TicksBefore() const
    {
        int ticks = 0;
        for (CKVMsg* msg : stays)
            for (CKVMsg* symbol : NormalSymbols(*msg))
                ticks += PlayTicks(*symbol);
        return ticks;
    }

    // The rightmost place of what stays; SHRT_MIN when nothing does.
    short LastStaying() const
    {
        short last = SHRT_MIN;
        for (CKVMsg* msg : stays)
            last = std::max(last, PlacesOf(*msg).second);
        return last;
    }

    // The leftmost place of what moves; SHRT_MAX when nothing does.
    short FirstMoved() const
    {
        short first = SHRT_MAX;
        for (CKVMsg* msg : moves)
            first = std::min(first, PlacesOf(*msg).first);
        return first;
    }
};

// Where the pasted music of one voice stands once at the caret: its last
// place, and the place where the time of its symbols ends.
struct PastedSpan {
    short first = SHRT_MAX;
    short last = SHRT_MIN;
    short end = SHRT_MIN;
    int width = 0;
    // The ticks of each pasted entry (a beam group whole), in order.
    std::vector<int> entries;

    bool Empty() const { return last == SHRT_MIN; }

    void AddEntry(CKVMsg& entry, int length)
    {
        const int play = PlayTicks(entry);
        width += MulDiv(play, CKVMeas::SCALE, length);
        entries.push_back(play);
        for (CKVMsg* symbol : NormalSymbols(entry)) {
            const int share = MulDiv(PlayTicks(*symbol), CKVMeas::SCALE, length);
            first = std::min(first, symbol->m_nPosX);
            last = std::max(last, symbol->m_nPosX);
            end = static_cast<short>(std::clamp<int>(symbol->m_nPosX + std::max(share, 1), end, SHRT_MAX));
        }
    }

    // The ticks of the entries an overwrite takes in from the caret, which
    // stands `before` ticks into the voice: each that still ends within the
    // measure.
    int Fitting(int before, int length) const
    {
        int running = before;
        for (int ticks : entries)
            if (running + ticks <= length)
                running += ticks;
        return running - before;
    }

    void AddGrace(short place)
    {
        last = std::max(last, place);
        end = static_cast<short>(std::clamp<int>(place + 1, end, SHRT_MAX));
    }
};

// With overwrite, the old music of the voice within the time the pasted
// music covers from the caret goes, together with the grace notes that
// lead into it; its ties and slurs leave their other notes first. Pasted
// music that does not fit the measure covers nothing.
void TakeCovered(CKVMeas& meas, BYTE voiceNumber, const VoiceAtCaret& voice, int covered)
{
    if (covered <= 0)
        return;
    std::vector<CKVMsg*> normal;
    std::vector<CKVMsg*> graces;
    for (CKVMsg* entry : voice.moves) {
        for (CKVMsg* symbol : NormalSymbols(*entry))
            normal.push_back(symbol);
        for (CKVMsg* symbol : GraceSymbols(*entry))
            graces.push_back(symbol);
    }
    // At one place the voice plays its symbols in the order they start,
    // whatever order a file lists them in.
    std::stable_sort(normal.begin(), normal.end(), [](const CKVMsg* a, const CKVMsg* b) {
        return a->m_nPosX != b->m_nPosX ? a->m_nPosX < b->m_nPosX : a->m_nStartTime < b->m_nStartTime;
    });
    std::set<CKVMsg*> taken;
    int ticks = 0;
    for (CKVMsg* symbol : normal) {
        if (ticks >= covered)
            break;
        taken.insert(symbol);
        ticks += PlayTicks(*symbol);
    }
    std::vector<CKVMsg*> going;
    for (CKVMsg* grace : graces) {
        const auto led = std::find_if(normal.begin(), normal.end(),
                                      [&](const CKVMsg* symbol) { return symbol->m_nPosX >= grace->m_nPosX; });
        if (led != normal.end() && taken.count(*led))
            going.push_back(grace);
    }
    for (CKVMsg* symbol : normal)
        if (taken.count(symbol))
            going.push_back(symbol);
    CKVDoc* doc = DocOf(meas);
    for (CKVMsg* msg : going) {
        if (doc)
            doc->TieSlurMsgDelProc(msg);
        meas.DeleteMsg(msg, kUnlinkAndFree);
    }
    // A voice that then takes none of the pasted music is timed again only
    // here.
    if (!going.empty())
        meas.UpdateStartTime(voiceNumber, 0, 0, kPerformedStartStays);
}

// The notes among `entries` that anchor an end of a tremolo, each with its
// tremolo: found by the notes' places, so before they move.
std::vector<std::pair<CKVMsg*, CKVMsg*>> TremoloEndsOf(const std::vector<CKVMsg*>& entries)
{
    std::vector<std::pair<CKVMsg*, CKVMsg*>> ends;
    for (CKVMsg* entry : entries) {
        std::vector<CKVMsg*> notes;
        CollectNotes(*entry, notes, 0);
        for (CKVMsg* note : notes)
            if (CKVMsg* tremolo = measplace::TremoloMovingWith(*note))
                ends.emplace_back(note, tremolo);
    }
    return ends;
}

// Each tremolo end stands where its note now does. A tremolo whose other
// note stayed is left to the timing that follows, which takes it whole.
void FollowTremoloEnds(const std::vector<std::pair<CKVMsg*, CKVMsg*>>& ends)
{
    for (const auto& [note, tremolo] : ends) {
        if (note->m_wFlag & MSGFLAG_TREMOLO_START)
            tremolo->m_nPosX = note->m_nPosX;
        else
            tremolo->m_nPosX2 = note->m_nPosX;
    }
}

// Moves what stands from the caret on past the pasted music: by the
// pasted music's length in time, as an evenly spaced paste needs, or
// further where the pasted music stands wider than its time.
void MakeRoom(CKVMeas& meas, BYTE voice, const VoiceAtCaret& at, const PastedSpan& pasted, int overwrite)
{
    const short first = at.FirstMoved();
    if (at.moves.empty() || pasted.Empty())
        return;
    int push = overwrite ? 0 : pasted.width;
    if (first + push <= pasted.last)
        push = pasted.end - first;
    // Nothing moves past the largest place a symbol holds, where it would
    // wrap round to the measure's left: right of the pasted music is
    // enough there, and where the old music is too wide to stand whole
    // between the pasted music and that place, it draws together there,
    // in its order.
    int last = SHRT_MIN;
    for (CKVMsg* msg : at.moves)
        last = std::max<int>(last, PlacesOf(*msg).second);
    if (last + push > SHRT_MAX)
        push = std::max(SHRT_MAX - last, pasted.last + 1 - first);
    if (push == 0)
        return;
    const std::vector<std::pair<CKVMsg*, CKVMsg*>> ends = TremoloEndsOf(at.moves);
    if (last + push <= SHRT_MAX) {
        for (CKVMsg* msg : at.moves)
            msg->OffsetX(static_cast<short>(push));
    } else {
        const int from = std::min<int>(first + push, SHRT_MAX);
        const int room = SHRT_MAX - from;
        const int widest = std::max(1, last - first);
        for (CKVMsg* msg : at.moves)
            MovePlaces(*msg, [&](short p) {
                return static_cast<short>(
                    std::min<int>(from + MulDiv(std::max(p - first, 0), room, widest), SHRT_MAX));
            });
    }
    FollowTremoloEnds(ends);
    // A grace note starts where it stands, and a voice that takes none of
    // the pasted music (overwrite refuses what would run past the measure)
    // is timed again only here.
    meas.UpdateStartTime(voice, 0, 0, kPerformedStartStays);
}

// How far each pasted grace note (or group of them) before the first
// pasted note of its voice moves right where some of them would land left
// of the old music staying before the caret, so that all of them stand
// between that music and that note, in their order: otherwise the first
// would lead into an old note, and moving those alone would put them among
// the others. `floor` is the first place after the staying music, `ceiling`
// the place of the first pasted note.
std::map<CKVMsg*, short> LeadingGraceShifts(CKVMeas& source, BYTE voice, short d, short floor, short ceiling)
{
    std::vector<CKVMsg*> leading;
    for (CKVMsg* msg : tickmath::LiveChildren(source))
        if (msg->m_byVoice == voice && IsGrace(*msg) && PlacesOf(*msg).first + d < ceiling)
            leading.push_back(msg);
    std::map<CKVMsg*, short> shifts;
    const bool strays = std::any_of(leading.begin(), leading.end(),
                                    [&](CKVMsg* msg) { return PlacesOf(*msg).first + d < floor; });
    if (!strays || floor == SHRT_MIN)
        return shifts;
    int low = SHRT_MAX;
    int high = SHRT_MIN;
    for (CKVMsg* msg : leading) {
        low = std::min<int>(low, PlacesOf(*msg).first + d);
        high = std::max<int>(high, PlacesOf(*msg).second + d);
    }
    const int room = std::max(0, ceiling - 1 - floor);
    // Too many to stand apart, single grace notes pile up, and a pile keeps
    // its symbols in order of height, lowest note first: each one shares the
    // place of the one before only where that order is their playing order,
    // so that spacing the pile out later plays them as they were.
    const bool single = std::none_of(leading.begin(), leading.end(),
                                     [](CKVMsg* msg) { return msg->m_byKind == MSG_BEAM; });
    if (high - low > room && single) {
        std::vector<int> piles;
        for (size_t i = 0; i < leading.size(); ++i) {
            const bool joins = i > 0 && leading[i]->m_nPosY <= leading[i - 1]->m_nPosY;
            piles.push_back(piles.empty() ? 0 : piles.back() + (joins ? 0 : 1));
        }
        const int count = piles.empty() ? 0 : piles.back() + 1;
        if (count - 1 <= room) {
            for (size_t i = 0; i < leading.size(); ++i) {
                const int at = PlacesOf(*leading[i]).first + d;
                const int to = floor + MulDiv(piles[i], room, std::max(1, count - 1));
                shifts[leading[i]] = static_cast<short>(to - at);
            }
            return shifts;
        }
    }
    for (CKVMsg* msg : leading) {
        const int at = PlacesOf(*msg).first + d;
        const int to = high - low <= room ? floor + (at - low) : floor + MulDiv(at - low, room, std::max(1, high - low));
        shifts[msg] = static_cast<short>(to - at);
    }
    return shifts;
}

// Single grace notes before the first pasted note of a voice that land
// left of the old music staying before the caret draw together between
// that music and the note, in piles of rising notes (LeadingGraceShifts);
// where they need more piles than there are places, the pasted music from
// its first note on moves right as far as the piles need, rather than
// squeeze the grace notes into shared places out of their order.
void MakeRoomForLeadingGraces(CKVMeas& target, CKVMeas& source, BYTE voice, short x, short fromX)
{
    const short staying = VoiceAtCaret(target, voice, fromX).LastStaying();
    short first = SHRT_MAX;
    int widest = SHRT_MIN;
    for (CKVMsg* msg : tickmath::LiveChildren(source)) {
        if (msg->m_byVoice != voice || !IsRhythmic(*msg))
            continue;
        widest = std::max<int>(widest, PlacesOf(*msg).second);
        if (!IsGrace(*msg))
            first = std::min(first, msg->m_nPosX);
    }
    if (staying == SHRT_MIN || first == SHRT_MAX)
        return;
    std::vector<CKVMsg*> leading;
    for (CKVMsg* msg : tickmath::LiveChildren(source))
        if (msg->m_byVoice == voice && IsGrace(*msg) && PlacesOf(*msg).first < first)
            leading.push_back(msg);
    const int floor = staying + 1;
    const bool strays = std::any_of(leading.begin(), leading.end(),
                                    [&](CKVMsg* msg) { return PlacesOf(*msg).first + x < floor; });
    const bool single = std::none_of(leading.begin(), leading.end(),
                                     [](CKVMsg* msg) { return msg->m_byKind == MSG_BEAM; });
    if (!strays || !single)
        return;
    int piles = 1;
    for (size_t i = 1; i < leading.size(); ++i)
        if (leading[i]->m_nPosY > leading[i - 1]->m_nPosY)
            ++piles;
    const int room = x + first - 1 - floor;
    const int extra = std::min(piles - 1 - room, SHRT_MAX - CKVMeas::SCALE - x - widest);
    if (extra <= 0)
        return;
    for (CKVMsg* msg : tickmath::LiveChildren(source))
        if (msg->m_byVoice == voice && tickmath::IsVoiceEntry(*msg) && PlacesOf(*msg).first >= first)
            msg->OffsetX(static_cast<short>(extra));
}

// The ids of a pasted copy and of the symbols it holds.
void EntryIdsOf(CKVMsg& copy, std::set<DWORD>& ids)
{
    ids.insert(copy.m_dwMsgId);
    if (copy.m_byKind == MSG_BEAM || copy.m_byKind == MSG_CHORD)
        for (CKVMsg* member : tickmath::Members(copy))
            EntryIdsOf(*member, ids);
}

// Where the paste ends: at the time the voice's music takes, unless the
// pasted music stands wider than its time, when it ends where the time of
// its last symbol does. A paste there then comes after it.
short PasteEnd(CKVMeas& meas, BYTE voice, const std::set<DWORD>& pasted)
{
    const short byTime = static_cast<short>(MulDiv(CKVMeas::SCALE, meas.GetCurWholeCount(voice, -1), meas.m_nLength));
    short last = SHRT_MIN;
    short end = SHRT_MIN;
    std::vector<CKVMsg*> symbols;
    for (CKVMsg* msg : tickmath::LiveChildren(meas)) {
        if (!tickmath::IsVoiceEntry(*msg))
            continue;
        for (CKVMsg* symbol : msg->m_byKind == MSG_BEAM ? tickmath::Members(*msg) : std::vector<CKVMsg*> {msg}) {
            if (!pasted.count(symbol->m_dwMsgId))
                continue;
            const int share = IsGrace(*symbol) ? 0 : MulDiv(PlayTicks(*symbol), CKVMeas::SCALE, meas.m_nLength);
            last = std::max(last, symbol->m_nPosX);
            end = static_cast<short>(std::clamp<int>(symbol->m_nPosX + share, end, SHRT_MAX));
        }
    }
    if (last == SHRT_MIN || byTime - nCurStaffSpace > last)
        return byTime;
    return static_cast<short>(std::min<int>(SHRT_MAX, std::max<int>({byTime, end, last + nCurStaffSpace + 1})));
}

// An owned copy of a pasted symbol in the measure; with `fit` set, null
// when the time its voice already takes up to the symbol's place and its
// play time would run past the measure. A symbol pasted before it at the
// same place counts (the old music from the caret on stands further right
// by now); nothing counts left of the measure's start, where a limit below
// 0 would take the whole voice.
CKVMsg* CopyFitting(CKVMeas& meas, CKVMsg& msg, int fit)
{
    if (fit) {
        const int before = msg.m_nPosX >= 0 ? meas.GetCurWholeCount(msg.m_byVoice, msg.m_nPosX) : 0;
        if (before + PlayTicks(msg) > meas.m_nLength)
            return nullptr;
    }
    return msg.CopyToParent(&meas, kHolderOwns);
}

void ReparentRhythmic(CKVMeas& meas)
{
    for (CKVMsg* msg : tickmath::LiveChildren(meas)) {
        if (IsRhythmic(*msg))
            msg->ChangeParent(&meas);
    }
}

} // namespace

CKVMeas* CKVMeas::CopyMsg(short x, unsigned char voice, CKVMeas* source, int overwrite, int autoBeam)
{
    // A measure of no length has no scale to place or time anything on.
    if (!source || !m_pSystem || voice > kVoices || IsRestCompMeas(nullptr) != 0 || m_nLength <= 0)
        return nullptr;
    CKVStaff* targetStaff = StaffOf(*this);
    CKVStaff* sourceStaff = StaffOf(*source);
    // The groups broken below and the tuplets beamed again at the end hold
    // the score's notes and the pasted ones: a note at the place and height
    // of another stays, for the paste takes nothing away without overwrite.
    const KeepDuplicates keep;

    MergeHead(*this, *source);
    // The music here that the paste moves on or places anew by time may
    // pass a clef change of the measure.
    const spacing::ClefSides sides(*this);

    // Beams from x on are broken so that the pasted music can come between.
    if (voice == 0) {
        for (int v = 1; v <= kVoices; ++v) {
            if (VoiceHasMusic(*this, v))
                DisAssembleBeam(static_cast<BYTE>(v), x, static_cast<short>(SCALE), 0);
        }
    } else {
        DisAssembleBeam(voice, x, static_cast<short>(SCALE), 0);
        const bool merging = HoldsVoices(*source);
        for (CKVMsg* msg : tickmath::LiveChildren(*source))
            msg->ChangeVoice(voice);
        if (merging)
            SetMergedVoicesApart(*source, InPlayingOrder(*source));
    }
    source->m_nRealWidth = m_nRealWidth;
    source->m_nHeaderWidth = m_nHeaderWidth;
    FitPastedPlaces(*this, *source, voice, x, static_cast<short>(x - nCurStaffSpace));
    for (int v = 1; v <= kVoices; ++v)
        if (voice == 0 || v == voice)
            MakeRoomForLeadingGraces(*this, *source, static_cast<BYTE>(v), x, static_cast<short>(x - nCurStaffSpace));

    // Where each voice's pasted music stands at the caret, and its length
    // in time as a share of the measure.
    PastedSpan spans[kVoices];
    for (CKVMsg* msg : tickmath::LiveChildren(*source)) {
        if (msg->m_byVoice < 1 || msg->m_byVoice > kVoices || (voice != 0 && msg->m_byVoice != voice))
            continue;
        PastedSpan& span = spans[msg->m_byVoice - 1];
        if (IsRhythmic(*msg) && !IsGrace(*msg)) {
            msg->OffsetX(x);
            span.AddEntry(*msg, m_nLength);
        } else if (IsGrace(*msg)) {
            for (CKVMsg* symbol : GraceSymbols(*msg))
                span.AddGrace(static_cast<short>(symbol->m_nPosX + x));
        }
    }
    // What stands from the caret on comes after the pasted music; with
    // overwrite, the old music within the time the pasted music covers
    // goes first.
    const short fromX = static_cast<short>(x - nCurStaffSpace);
    short floors[kVoices];
    std::fill(std::begin(floors), std::end(floors), SHRT_MIN);
    for (int v = 1; v <= kVoices; ++v) {
        if (voice != 0 && v != voice)
            continue;
        const BYTE at = static_cast<BYTE>(v);
        if (overwrite) {
            const VoiceAtCaret voiceAt(*this, at, fromX);
            TakeCovered(*this, at, voiceAt, spans[v - 1].Fitting(voiceAt.TicksBefore(), m_nLength));
        }
        const VoiceAtCaret made(*this, at, fromX);
        MakeRoom(*this, at, made, spans[v - 1], overwrite);
        const short staying = made.LastStaying();
        floors[v - 1] = staying == SHRT_MIN ? SHRT_MIN : static_cast<short>(staying + 1);
    }

    const int shift = (sourceStaff ? static_cast<short>(sourceStaff->m_wStaffWord) : 0) -
                      (targetStaff ? static_cast<short>(targetStaff->m_wStaffWord) : 0);
    CKVMsg* first = nullptr;
    std::vector<CKVMsg*> inserted;
    std::set<DWORD> pasted;
    // Every pasted note, rest, chord and grace note, for where the paste
    // ends.
    std::set<DWORD> placed;
    std::vector<CKVMeas*> respell;
    bool voices[kVoices] = {};
    for (CKVMsg* msg : InPlayingOrder(*source)) {
        if (voice != 0 && msg->m_byVoice != voice)
            continue;
        KeyShift keys;
        keys.Apply(*msg, shift);
        // The measure took the paste as it stood before: an overwrite that
        // took all its notes away may leave it holding only a multi-measure
        // rest symbol, which would make it read as compressed now.
        CKVMsg* copy = CopyFitting(*this, *msg, overwrite);
        keys.Restore();
        if (!copy)
            continue;
        if (!first)
            first = copy;
        inserted.push_back(copy);
        NoteIdsOf(*copy, pasted);
        EntryIdsOf(*copy, placed);
        if (copy->m_byVoice >= 1 && copy->m_byVoice <= kVoices)
            voices[copy->m_byVoice - 1] = true;
        // A cross-staff copy keeps its flag and is listed where it is drawn.
        if (copy->m_wFlag & (MSGFLAG_STAFF_UP | MSGFLAG_STAFF_DOWN)) {
            AddUpDownMsgArray(copy);
            CKVMeas* other = (copy->m_wFlag & MSGFLAG_STAFF_UP) ? GetUpMeas() : GetDownMeas();
            if (other && std::find(respell.begin(), respell.end(), other) == respell.end())
                respell.push_back(other);
        }
    }

    ReparentRhythmic(*this);
    const bool drum = IsDrumStaff(targetStaff);
    if (drum && !IsDrumStaff(sourceStaff)) {
        for (CKVMsg* copy : inserted) {
            std::vector<CKVMsg*> notes;
            CollectNotes(*copy, notes, 0);
            for (CKVMsg* note : notes) {
                note->m_wHeadType = GetDrumHeadType(note->m_nPosY);
                note->MakeMidiMsgFromY(1);
            }
        }
    }
    for (int v = 1; v <= kVoices; ++v) {
        if (voice == v || (voice == 0 && voices[v - 1]))
            RetimeVoice(*this, v, overwrite, autoBeam, drum, false, pasted);
    }

    // Everything else keeps its place relative to the first pasted note,
    // which now stands at x. Grace notes keep theirs relative to the caret
    // also where the measure took none of the pasted notes.
    const short d = first ? x : 0;
    std::map<CKVMsg*, short> graceShifts;
    for (int v = 1; v <= kVoices; ++v) {
        if (spans[v - 1].first != SHRT_MAX)
            graceShifts.merge(LeadingGraceShifts(*source, static_cast<BYTE>(v), x, floors[v - 1], spans[v - 1].first));
    }
    for (CKVMsg* msg : tickmath::LiveChildren(*source)) {
        if (IsRhythmic(*msg) && !IsGrace(*msg))
            continue;
        if (msg->m_byKind == MSG_CLEF || (voice != 0 && msg->m_byVoice != voice))
            continue;
        const auto shifted = graceShifts.find(msg);
        const short from = IsRhythmic(*msg) ? x : d;
        msg->OffsetX(static_cast<short>(from + (shifted != graceShifts.end() ? shifted->second : 0)));
        CKVMsg* copy = msg->CopyToParent(this, kHolderOwns);
        if (!copy)
            continue;
        NoteIdsOf(*copy, pasted);
        // A grace note's start comes from its place, which is new; its
        // voice may take no other pasted symbol to be timed again with.
        if (IsRhythmic(*copy) && IsGrace(*copy)) {
            copy->SetStartTimeByXPos();
            EntryIdsOf(*copy, placed);
        }
    }
    ReparentRhythmic(*this);
    if (overwrite) {
        for (DWORD id : tickmath::ChildIds(*this)) {
            CKVMsg* msg = tickmath::Resolve(*this, id);
            if (msg && !IsRhythmic(*msg) && msg->m_nPosX > SCALE)
                DeleteMsg(msg, kUnlinkAndFree);
        }
    }

    // The pasted notes stand where their keys put them under this measure's
    // clef: the grace notes of a voice that took nothing else too, which
    // the voices timed again above do not reach.
    if (!drum && !placed.empty())
        SetParamFromMidiKey(&pasted);
    // A pasted note whose tie partner did not come along shows what it
    // sounds as an untied note: spelled while it still looked tied, its
    // accidental was taken as the tie's, in force for no note after it.
    ClearPastedLonelyTieFlags(*this, pasted);
    sides.KeepSteps();
    const auto spell = [&] {
        UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
        for (CKVMeas* other : respell)
            other->UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
    };
    spell();
    for (int v = 1; v <= kVoices; ++v) {
        if (voice == v || (voice == 0 && voices[v - 1])) {
            RetimeVoice(*this, v, overwrite, 0, drum, true, pasted);
            MakeTupletMsg(static_cast<BYTE>(v), PasteStemDirection(v), 1);
        }
    }
    // A voice that took only grace notes is not timed again, yet they may
    // stand between the two notes of a tremolo, which joins a note and the
    // next one of its voice: the tremolo goes whole now, as the next load
    // would take it.
    UpdateTremolo();
    // Timed again, the notes took accidentals from their keys as if a tied
    // note showed the accidental its tie hides; placed by time, they may
    // stand on the other side of an accidental another voice wrote.
    spell();
    // A copy keeps the member marks its image gave it, which no walk may
    // have set there. The walk sets them from where each symbol now hangs,
    // as the swap of an undo or redo does, so the measure saves alike
    // before and after these.
    ResetGetNextMsg(kChordNotesSingly, kWalkTreeOrder, kWalkOwnStaff, kWalkKeepAll);

    if (targetStaff)
        nPasteEndMeas = targetStaff->GetMeasIndex(this);
    nPasteEndPos = PasteEnd(*this, voice == 0 ? 1 : voice, placed);
    return nullptr;
}

void CKVMeas::DeleteMsgByTime(unsigned char voice)
{
    ResetGetNextMsg(kChordsWhole, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
    std::vector<CKVMsg*> over;
    int sum = 0;
    short cursor = 0;
    while (CKVMsg* msg = GetNextMsg(cursor)) {
        if (msg->m_byVoice != voice || IsGrace(*msg) || !tickmath::IsNoteRestChord(*msg))
            continue;
        sum += msg->GetPlayTime();
        if (sum > m_nLength)
            over.push_back(msg);
    }
    CKVDoc* doc = DocOf(*this);
    for (CKVMsg* msg : over) {
        // The ties and slurs of what goes leave both their notes first: a
        // partner in another measure would keep its tie flag and a
        // reference to a symbol of a deleted note.
        if (doc)
            doc->TieSlurMsgDelProc(msg);
        DeleteMsg(msg, kUnlinkAndFree);
    }
}

CKVMsg* CKVMeas::InsertMsgByLeftShift(short&, CKVMsg* msg, int fit)
{
    if (!msg || IsRestCompMeas(nullptr) != 0)
        return nullptr;
    return CopyFitting(*this, *msg, fit);
}

void CKVMeas::OffsetX(unsigned char voice, short fromX, short dx)
{
    bool moved = false;
    for (CKVMsg* msg : tickmath::LiveChildren(*this)) {
        if (voice != 0 && msg->m_byVoice != voice)
            continue;
        if (!tickmath::IsVoiceEntry(*msg))
            continue;
        // A beam group that starts left of fromX stays whole where it is.
        if (msg->m_nPosX >= fromX) {
            msg->OffsetX(dx);
            moved = true;
        }
    }
    // A grace note starts where it stands. The paste times again only the
    // voices it puts music in, and a voice it makes room in may take none
    // of it (overwrite refuses what would run past the measure), so the
    // voice is timed here.
    if (moved && dx != 0)
        UpdateStartTime(voice, 0, 0, kPerformedStartStays);
}
