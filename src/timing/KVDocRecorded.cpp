// Recorded music brought into the score: a staff split by key or voice, and a
// performance's measures written into measures.

#include "document/GroupMembers.h"
#include "document/KVDoc.h"

#include "model/KVBlock.h"
#include "model/KVMeas.h"
#include "model/KVPage.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"

#include "model/MeasPlace.h"
#include "model/MidiNoteHead.h"
#include "model/NewObject.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"
#include "timing/InsertState.h"
#include "timing/SpacingSpelling.h"
#include "timing/TieLinks.h"
#include "timing/TupletLinks.h"
#include "timing/VoiceRoom.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kCompositeClearedBytes = 6;

CKVSystem* MasterSystem(CKVDoc& doc)
{
    return doc.m_arrSystem.GetSize() > 0 ? doc.m_arrSystem.GetAt(0) : nullptr;
}

// Copies a caller's text into a 16-byte field: at most 15 bytes, the rest
// zero, whatever the length of the caller's buffer.
void CopyTimeText(char (&field)[CKVMeas::TIME_TEXT_SIZE], const char* text)
{
    std::memset(field, 0, sizeof(field));
    if (!text)
        return;
    for (int i = 0; i < CKVMeas::TIME_TEXT_SIZE - 1 && text[i] != '\0'; ++i)
        field[i] = text[i];
}

// The staves a time signature is set on: those of the current page's
// selected ossia block when there is one, else the master system's; with
// allStaves 0 the current staff alone.
std::vector<CKVStaff*> TimeSignatureStaves(CKVDoc& doc, CKVSystem& master, int allStaves)
{
    std::vector<CKVStaff*> staves;
    if (!allStaves) {
        if (doc.m_pCurStaff)
            staves.push_back(doc.m_pCurStaff);
        return staves;
    }
    CKVPage* page = doc.GetCurrentPage();
    if (CKVBlock* ossia = page ? page->GetSelOssiaBlock() : nullptr) {
        for (short k = 0; k < ossia->GetStaffNum(); ++k)
            staves.push_back(ossia->GetStaff(k));
        return staves;
    }
    for (short s = 0; s < master.GetStaffNum(); ++s)
        staves.push_back(master.GetStaff(s));
    return staves;
}

std::vector<CKVMeas*> MeasuresAt(const std::vector<CKVStaff*>& staves, LONG index)
{
    std::vector<CKVMeas*> measures;
    for (CKVStaff* staff : staves) {
        if (CKVMeas* meas = staff ? staff->GetMeas(index) : nullptr)
            measures.push_back(meas);
    }
    return measures;
}

} // namespace

namespace {

constexpr BYTE kBassClef = 2;
constexpr BYTE kJoinedPair = 0x1 | 0x4; // the pair's group-bracket bits
constexpr WORD kMembershipFlags = MSGFLAG_BEAM_MEMBER | MSGFLAG_CHORD_MEMBER;
constexpr WORD kTieFlags = MSGFLAG_TIE_START | MSGFLAG_TIE_END;
constexpr WORD kTremoloFlags = MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END;
// InsertStaves: a plain staff of five lines at full size after the index.
constexpr DWORD kAfterIndex = 2;
constexpr int kPlainStaffMode = 1;
constexpr int kFiveLines = 5;
constexpr int kFullSize = 100;
// InsertNewNoteMsg into a given staff: its grace and grace-source arguments
// go to the measure's insertion as its beaming and placement flags. The copy
// keeps the place it had above, is beamed with its voice and takes its key
// from its place, as step entry does.
constexpr unsigned short kNoCode = 0;
constexpr int kPlainValue = 1;
constexpr int kNotFromMidiFile = 0;

bool HasMidiHead(CKVMsg& note)
{
    unsigned char* head = nullptr;
    return note.GetHead(&head) > MidiNoteHead::KeyOffset && head;
}

// Whether a grace note or grace chord of the rest's voice, in a beam group
// or not, stands between two places of its measure: right of the nearer and
// not right of the farther.
bool GraceBetween(CKVMeas& meas, const CKVMsg& rest, short a, short b)
{
    const short left = std::min(a, b);
    const short right = std::max(a, b);
    bool found = false;
    auto look = [&](CKVMsg* msg) {
        found = found || (msg != &rest && msg->m_byVoice == rest.m_byVoice && tickmath::IsGrace(*msg) &&
                          msg->m_nPosX > left && msg->m_nPosX <= right);
    };
    tickmath::ForEachChild(meas, [&](CKVMsg* child, short) {
        if (child->m_byKind == MSG_BEAM) {
            tickmath::ForEachChild(*child, [&](CKVMsg* member, short) {
                look(member);
                return false;
            });
        } else {
            look(child);
        }
        return false;
    });
    return found;
}

// A lone whole rest centred in its measure, unless that carries it past
// grace notes of its voice: they lead into the symbol right of them, and
// those waiting after the rest would lead into it and lose their time (or
// those leading into it would be left waiting). The rest then keeps its
// place.
void CentreRest(CKVMsg& rest)
{
    const short place = rest.m_nPosX;
    rest.UpdateRestPosY(1);
    CKVMeas* meas = tickmath::MeasureOf(&rest);
    if (meas && rest.m_nPosX != place && GraceBetween(*meas, rest, place, rest.m_nPosX))
        rest.m_nPosX = place;
}

// A note turned into a rest of the same value in its place.
void MakeRest(CKVMsg& msg)
{
    msg.m_byKind = MSG_REST;
    msg.SetHead(0, nullptr);
    kvpitch::SetAccidentalCode(msg, ACCI_NONE);
    msg.m_nPosY = 0;
    CentreRest(msg);
}

// A copy going down stands at the step the note was written at above (the
// same letter in the same octave, under the lower staff's clef) with the
// accidental it wrote there: it keeps the spelling the user saw, and the
// lower staff spells it again only where the accidentals in force there
// differ (see SplitLedger::GiveBackKeys). A note whose step cannot be read
// that way (a drum or unpitched clef, a note drawn on another staff) is
// placed from its key instead.
void PlaceAtItsStep(CKVMsg& copy, CKVMsg& original, CKVMeas& upper, CKVMeas& lower)
{
    const kvpitch::StaffUnits units = kvpitch::UnitsOf(lower);
    const int upperClef = kvpitch::ClefAtPosition(upper, copy.m_nPosX);
    const bool pitched = upperClef >= 1 && upperClef <= 7;
    if (pitched && !kvpitch::IsCrossStaff(original) && units.Valid()) {
        const int natural = kvpitch::NaturalOf(original, upperClef, units).key;
        int y = 0;
        if (!kvpitch::IsBlackKey(natural) &&
            kvpitch::PositionOfKey(natural, lower.m_byInitClef, kvpitch::SharpSpellingTable, units, y)) {
            copy.m_nPosY = static_cast<short>(y);
            copy.MakeNoteMarkCtrl();
            return;
        }
    }
    copy.SetParamFromMidiKey(lower.m_byInitClef, copy.GetMidiKey(), measplace::StaffOf(lower));
}

// A copy made a rest where its note stood. Made alone in its voice, a whole
// rest would be centred in the lower measure, where the copies of its voice
// still to come would go in ahead of it and take its time; the lone whole
// rests are centred once every copy is in (see SettleMeasures).
void RestAtItsPlace(CKVMsg& copy)
{
    const short place = copy.m_nPosX;
    MakeRest(copy);
    copy.m_nPosX = place;
}

bool IsLink(const CKVMsg& msg)
{
    return msg.m_byKind == MSG_TIE || msg.m_byKind == MSG_SLUR;
}

std::vector<CKVMsg*> LinksHeldBy(CKVMsg& note)
{
    std::vector<CKVMsg*> links;
    for (DWORD id : tickmath::ChildIds(note)) {
        CKVMsg* child = tickmath::Resolve(note, id);
        if (child && child != &note && IsLink(*child))
            links.push_back(child);
    }
    return links;
}

// Takes a symbol out of its measure with the ties and slurs it holds, so
// that no link is left naming a symbol the score no longer has; a tuplet it
// starts or ends passes to the other notes of its run first.
void TakeOut(CKVMeas& meas, CKVMsg& msg)
{
    for (CKVMsg* link : LinksHeldBy(msg))
        tielink::Detach(link, tielink::StartOf(*link), tielink::EndOf(*link));
    if (meas.m_pSystem)
        tuplets::HandOver(msg, tuplets::SoundingOrder(meas));
    meas.DeleteMsg(&msg, kUnlinkAndFree);
}

bool HoldsTuplet(CKVMsg& note)
{
    const std::vector<CKVMsg*> children = tickmath::LiveChildren(note);
    return std::any_of(children.begin(), children.end(), [](const CKVMsg* c) { return c->m_byKind == MSG_TUPLET; });
}

// Hands the tuplets a chord's note carries to the note of the chord that
// carries them once it is dropped (or to the chord turned rest): its place
// in each run, as owner or holder, start or end. Where the heir has no room
// for them, they pass along their runs instead.
void PassTuplets(CKVMsg& note, CKVMsg& heir)
{
    for (CKVMsg* tuplet : tickmath::LiveChildren(note)) {
        if (tuplet->m_byKind != MSG_TUPLET)
            continue;
        if (tuplets::PassTo(note, tuplet, heir))
            continue;
        if (CKVMeas* meas = tickmath::MeasureOf(&note); meas && meas->m_pSystem)
            tuplets::HandOver(note, tuplets::SoundingOrder(*meas));
    }
}

// Whether each note of a measure sounds as a grace note. A chord's notes
// sound as their chord does, whatever grace flags they keep of their own,
// and a member's parent may be the measure itself, so each chord is found
// from the measure's symbols rather than from its notes.
void ReadGraces(CKVObject& node, std::map<DWORD, bool>& graces)
{
    for (CKVMsg* msg : tickmath::LiveChildren(node)) {
        if (msg->m_byKind == MSG_BEAM) {
            ReadGraces(*msg, graces);
        } else if (msg->m_byKind == MSG_CHORD) {
            for (CKVMsg* member : tickmath::Members(*msg))
                graces[member->m_dwMsgId] = tickmath::IsGrace(*msg);
        } else if (msg->m_byKind == MSG_NOTE) {
            graces[msg->m_dwMsgId] = tickmath::IsGrace(*msg);
        }
    }
}

void SetGrace(CKVMsg& note, bool grace)
{
    note.m_wFlag = static_cast<WORD>(grace ? note.m_wFlag | MSGFLAG_GRACE : note.m_wFlag & ~MSGFLAG_GRACE);
}

// What a note stands and sounds as: its chord, whose place and time its
// notes share whatever a note keeps of its own, or the note itself.
CKVMsg& EntryOfNote(CKVMsg& note)
{
    CKVMsg* chord = note.GetChord();
    return chord ? *chord : note;
}

// What the split did to the notes of the upper staff, over all its
// measures: a note tied from a note of an earlier measure goes where that
// one went, and the ties of the notes that went down are hung between their
// copies once every measure is done.
struct SplitLedger {
    // Every note walked, and whether it went down.
    std::map<DWORD, bool> wentDown;
    // Each note that went down with the id of its copy, in the order met.
    std::vector<std::pair<DWORD, DWORD>> copies;
    std::map<DWORD, DWORD> copyOf;
    // The notes that went down sounding as grace notes.
    std::set<DWORD> graces;

    void Copied(DWORD original, DWORD copy, bool grace)
    {
        copies.emplace_back(original, copy);
        copyOf[original] = copy;
        if (grace)
            graces.insert(original);
    }

    // Hangs a copy of each tie and slur between two notes that went down
    // between their copies.
    void CarryLinks(CKVSystem& system) const
    {
        for (const auto& [original, copy] : copies) {
            CKVMsg* note = system.GetMsgFromMap(original);
            CKVMsg* below = system.GetMsgFromMap(copy);
            if (!note || !below)
                continue;
            for (CKVMsg* link : LinksStartedBy(*note)) {
                CKVMsg* end = tielink::EndOf(*link);
                const auto other = end ? copyOf.find(end->m_dwMsgId) : copyOf.end();
                CKVMsg* endBelow = other != copyOf.end() ? system.GetMsgFromMap(other->second) : nullptr;
                if (endBelow)
                    tielink::CopyLinkOnto(*link, *below, *endBelow);
            }
        }
    }

    // The insertion read each copy's key from its place under the lower
    // staff's accidentals in force; each gets the key its note sounded,
    // which the spelling of its measure then writes where it needs to.
    void GiveBackKeys(CKVSystem& system) const
    {
        for (const auto& [original, copy] : copies) {
            CKVMsg* note = system.GetMsgFromMap(original);
            CKVMsg* below = system.GetMsgFromMap(copy);
            if (note && below && below->m_byKind == MSG_NOTE && HasMidiHead(*note))
                below->SetMidiKey(note->GetMidiKey());
        }
    }

    // The notes that went down become rests: the ties and slurs they hold
    // are taken off first (their copies hold them below), and so is a tie
    // whose other note stayed, which joins nothing once the note is a rest.
    // A chord's note loses them all: its chord drops the rest it becomes,
    // and the tuplet it carried stays with the chord (see KeepChordTuplets).
    // A grace note held no time of its own and leaves nothing: a rest in its
    // place would push the rest of its voice on by its value.
    void LeaveRests(CKVSystem& system) const
    {
        std::vector<std::pair<DWORD, DWORD>> chordNotes;
        for (const auto& [original, copy] : copies) {
            CKVMsg* note = system.GetMsgFromMap(original);
            if (!note)
                continue;
            if (graces.count(original)) {
                if (CKVMeas* meas = tickmath::MeasureOf(note))
                    TakeOut(*meas, *note);
                continue;
            }
            const CKVMsg* chord = note->GetChord();
            const bool inChord = chord != nullptr;
            if (chord)
                chordNotes.emplace_back(chord->m_dwMsgId, original);
            for (CKVMsg* link : LinksHeldBy(*note)) {
                CKVMsg* first = tielink::StartOf(*link);
                CKVMsg* second = tielink::EndOf(*link);
                CKVMsg* other = first == note ? second : first;
                if (inChord || link->m_byKind == MSG_TIE || (other && copyOf.count(other->m_dwMsgId)))
                    tielink::Detach(link, first, second);
            }
            MakeRest(*note);
        }
        KeepChordTuplets(system, chordNotes);
    }

    // A chord whose note went down keeps the tuplet that note carried: the
    // first of its notes that stayed carries it now, or, where all of them
    // went, the chord, which is a rest from now on.
    static void KeepChordTuplets(CKVSystem& system, const std::vector<std::pair<DWORD, DWORD>>& chordNotes)
    {
        for (const auto& [chordId, noteId] : chordNotes) {
            CKVMsg* chord = system.GetMsgFromMap(chordId);
            CKVMsg* note = system.GetMsgFromMap(noteId);
            if (!chord || !note || !HoldsTuplet(*note))
                continue;
            const std::vector<CKVMsg*> stayed = tuplets::ChordNotes(*chord);
            if (stayed.empty() && chord->m_byKind == MSG_CHORD)
                chord->UpdateChord();
            PassTuplets(*note, stayed.empty() ? *chord : *stayed.front());
        }
    }

    static std::vector<CKVMsg*> LinksStartedBy(CKVMsg& note)
    {
        std::vector<CKVMsg*> links = LinksHeldBy(note);
        std::erase_if(links, [&](const CKVMsg* link) { return link->m_dwWord != note.m_dwMsgId; });
        return links;
    }
};

// What one upper measure gives its lower measure.
struct SplitMeasure {
    CKVDoc& doc;
    short lowerIndex;
    LONG measIndex;
    CKVMeas* upper;
    CKVMeas* lower;
    bool byVoice;
    BYTE splitKey;
    DWORD voiceMask;
    SplitLedger& ledger;
    bool moved = false;
    // Whether each note of the upper measure sounds as a grace note.
    std::map<DWORD, bool> graceOf {};

    // A voice and a start time.
    using Slot = std::pair<BYTE, short>;

    bool InMask(BYTE voice) const { return voice >= 1 && voice <= 32 && (voiceMask >> (voice - 1)) & 1; }

    // Whether a note goes down: by its voice or its key, unless a tie holds
    // it from a note met before, with which it goes.
    bool GoesDown(CKVMsg& note) const
    {
        if (CKVMsg* from = tielink::TiedFrom(note)) {
            const auto decided = ledger.wentDown.find(from->m_dwMsgId);
            if (decided != ledger.wentDown.end())
                return decided->second;
        }
        return byVoice ? InMask(note.m_byVoice) : note.GetMidiKey() <= splitKey;
    }

    // A copy of a symbol for the lower measure, placed as it will stand there.
    std::unique_ptr<CKVMsg> CopyDown(CKVMsg& msg, bool asRest)
    {
        std::unique_ptr<CKVMsg> copy(KvNewReported<CKVMsg>());
        if (!copy)
            return nullptr;
        *copy = msg;
        // A chord's note sounds as its chord does, where and when it does,
        // and its copy stands alone.
        if (msg.m_byKind == MSG_NOTE) {
            SetGrace(*copy, SoundsAsGrace(msg));
            const CKVMsg& entry = EntryOfNote(msg);
            copy->m_nPosX = entry.m_nPosX;
            copy->m_nStartTime = entry.m_nStartTime;
            copy->m_nPerformStart = entry.m_nPerformStart;
        }
        copy->m_dwMsgId = 0;
        copy->m_pParent = lower;
        copy->m_byParentKind = OBJ_MEAS;
        copy->m_pSystem = lower->m_pSystem;
        // The copy holds no tie or tremolo until the split hangs one on it.
        copy->m_wFlag = static_cast<WORD>(copy->m_wFlag & ~(kMembershipFlags | kTieFlags | kTremoloFlags));
        if (asRest)
            RestAtItsPlace(*copy);
        else if (copy->m_byKind == MSG_NOTE && HasMidiHead(*copy))
            PlaceAtItsStep(*copy, msg, *upper, *lower);
        return copy;
    }

    CKVMsg* Insert(std::unique_ptr<CKVMsg> copy)
    {
        if (!copy)
            return nullptr;
        // The music is placed and timed already: a copy joins only what
        // stands at its very place and starts with it.
        const int spotAtPlace = GetSpotAtPlace();
        SetSpotAtPlace(1);
        CKVMsg* inserted = doc.InsertNewNoteMsg(lowerIndex, measIndex, copy.get(), kNoCode, kAutoBeam, kPlaceAsGiven,
                                                kPlainValue, nullptr, kNotFromMidiFile);
        SetSpotAtPlace(spotAtPlace);
        return inserted;
    }

    bool SoundsAsGrace(const CKVMsg& msg) const
    {
        const auto known = graceOf.find(msg.m_dwMsgId);
        return known != graceOf.end() ? known->second : tickmath::IsGrace(msg);
    }

    // One step of the copying, in the order the lower measure takes them: a
    // note that goes down, a rest copied, or a rest made where a note of a
    // voice the lower staff plays stayed above.
    struct Step {
        DWORD id;
        bool goesDown;
        bool asRest;
    };

    // Where each note goes, written into the ledger, and the steps that give
    // the lower measure its copies; nothing is copied yet.
    std::vector<Step> Plan()
    {
        ReadGraces(*upper, graceOf);
        upper->ResetGetNextMsg(kChordNotesSingly, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
        const std::vector<DWORD> walk = measplace::WalkIds(*upper);
        CKVSystem& system = *upper->m_pSystem;
        // First where each note goes: the voices the lower staff then plays
        // (by key every voice), and the times at which a note of theirs goes
        // down, under which no rest is made.
        std::set<BYTE> lowerVoices;
        std::set<Slot> downSlots;
        for (DWORD id : walk) {
            CKVMsg* msg = system.GetMsgFromMap(id);
            if (!msg || msg->m_byKind != MSG_NOTE)
                continue;
            const bool down = GoesDown(*msg);
            ledger.wentDown[id] = down;
            if (!down)
                continue;
            lowerVoices.insert(msg->m_byVoice);
            if (!SoundsAsGrace(*msg))
                downSlots.emplace(msg->m_byVoice, EntryOfNote(*msg).m_nStartTime);
        }
        auto playsBelow = [&](BYTE voice) { return !byVoice || InMask(voice) || lowerVoices.count(voice); };

        // Then the copies in time order. A voice the lower staff plays
        // rests there, once for each time, where its notes stayed above.
        std::vector<Step> steps;
        const auto first = std::find_if(walk.begin(), walk.end(), [&](DWORD id) { return ledger.wentDown[id]; });
        std::set<Slot> restSlots;
        for (auto at = walk.begin(); at != walk.end(); ++at) {
            CKVMsg* msg = system.GetMsgFromMap(*at);
            if (at == first) {
                steps.push_back({*at, true, false});
                continue;
            }
            if (!msg || !playsBelow(msg->m_byVoice))
                continue;
            if (msg->m_byKind == MSG_REST) {
                steps.push_back({*at, false, false});
                continue;
            }
            if (msg->m_byKind != MSG_NOTE)
                continue;
            if (ledger.wentDown[*at]) {
                steps.push_back({*at, true, false});
                continue;
            }
            const Slot slot {msg->m_byVoice, EntryOfNote(*msg).m_nStartTime};
            if (!SoundsAsGrace(*msg) && !downSlots.count(slot) && restSlots.insert(slot).second)
                steps.push_back({*at, false, true});
        }
        if (first != walk.end())
            PutFirstNoteAhead(steps, system.GetMsgFromMap(*first)->m_byVoice);
        return steps;
    }

    // A note entered where only rests stand takes their place (a whole rest
    // of any voice, or every rest where they fill its own voice), so the
    // first note to go down goes in ahead of the other voices' copies. The
    // copies of its own voice before it stay before it: a rest entered
    // after it at its very place would be timed after it and hand it its
    // start. Where those copies already fill the measure, the note goes
    // first after all, or it would take their place.
    void PutFirstNoteAhead(std::vector<Step>& steps, BYTE voice)
    {
        const auto note = std::find_if(steps.begin(), steps.end(), [](const Step& step) { return step.goesDown; });
        CKVSystem& system = *upper->m_pSystem;
        long before = 0;
        auto ownVoice = [&](const Step& step) {
            const CKVMsg* msg = system.GetMsgFromMap(step.id);
            return msg && msg->m_byVoice == voice;
        };
        for (auto at = steps.begin(); at != note; ++at) {
            if (ownVoice(*at))
                before += EntryOfNote(*system.GetMsgFromMap(at->id)).m_nPlayTime;
        }
        const auto lead = before < upper->m_nLength
                              ? std::stable_partition(steps.begin(), note, ownVoice)
                              : steps.begin();
        std::rotate(lead, note, note + 1);
    }

    void Run()
    {
        CKVSystem& system = *upper->m_pSystem;
        for (const Step& step : Plan()) {
            if (step.goesDown)
                MoveDown(step.id);
            else if (CKVMsg* msg = system.GetMsgFromMap(step.id))
                Insert(CopyDown(*msg, step.asRest));
        }
    }

    // A note the lower measure refuses stays where it is.
    void MoveDown(DWORD id)
    {
        CKVMsg* note = upper->m_pSystem->GetMsgFromMap(id);
        CKVMsg* copy = note ? Insert(CopyDown(*note, false)) : nullptr;
        ledger.wentDown[id] = copy != nullptr;
        if (!copy)
            return;
        ledger.Copied(id, copy->m_dwMsgId, SoundsAsGrace(*note));
        moved = true;
    }
};

// The notes of a measure at one end of a tremolo: those of its voice marked
// as that end at its place, in chords and groups too. A tremolo is found by
// the places of its ends, and marking one marks every note of the voice
// there.
std::vector<CKVMsg*> TremoloEndNotes(CKVMeas& meas, const CKVMsg& tremolo, WORD end)
{
    const short place = end == MSGFLAG_TREMOLO_START ? tremolo.m_nPosX : tremolo.m_nPosX2;
    std::vector<CKVMsg*> notes;
    for (CKVMsg* child : tickmath::LiveChildren(meas)) {
        measplace::AnyTremoloNoteIn(*child, [&](CKVMsg& note) {
            if (note.m_byVoice == tremolo.m_byVoice && note.m_nPosX == place && (note.m_wFlag & end))
                notes.push_back(&note);
            return false;
        });
    }
    return notes;
}

void MarkTremoloEnd(const std::vector<CKVMsg*>& notes, WORD end)
{
    for (CKVMsg* note : notes)
        note->m_wFlag = static_cast<WORD>((note->m_wFlag & ~kTremoloFlags) | end);
}

// A tremolo of the upper measure hung between the copies of its notes in
// the lower one: the same strokes and voice, at the places of the copies.
// A lower measure with no room for it leaves the copies without one.
void JoinCopies(CKVMeas& down, const CKVMsg& tremolo, const std::vector<CKVMsg*>& starts,
                const std::vector<CKVMsg*>& ends)
{
    CKVMsg& first = *starts.front();
    CKVMsg& second = *ends.front();
    if (first.m_nPosX >= second.m_nPosX || !kvrec::WithinRecord(down.GetMsgNum() + 1))
        return;
    CKVMsg* copy = KvNewReported<CKVMsg>();
    if (!copy)
        return;
    *copy = tremolo;
    copy->m_dwMsgId = 0;
    copy->m_nPosX = first.m_nPosX;
    copy->m_nPosX2 = second.m_nPosX;
    if (down.AddMsg(copy, kHolderOwns) <= 0) {
        delete copy;
        return;
    }
    MarkTremoloEnd(starts, MSGFLAG_TREMOLO_START);
    MarkTremoloEnd(ends, MSGFLAG_TREMOLO_END);
    copy->SetTremoloPosY2Default(&first, &second);
}

// The tremolos of an upper measure once its copies are in, before the notes
// that went down become rests. One that sent a note down from each end
// joins their copies below; one left without a note above at either end
// goes, and the notes of both its ends lose their marks (one whose notes
// parted joins nothing on either staff). The notes that went down lose
// theirs in any case: they are rests from now on. One none of whose notes
// went down, or one kept with the original, stays as it is.
void CarryTremolos(CKVMeas& up, CKVMeas& down, const SplitLedger& ledger, bool keepOriginal)
{
    CKVSystem& system = *up.m_pSystem;
    std::vector<CKVMsg*> tremolos = tickmath::LiveChildren(up);
    std::erase_if(tremolos, [](const CKVMsg* msg) { return msg->m_byKind != MSG_TREMOLO; });
    auto copiesOf = [&](const std::vector<CKVMsg*>& notes) {
        std::vector<CKVMsg*> copies;
        for (CKVMsg* note : notes) {
            const auto copy = ledger.copyOf.find(note->m_dwMsgId);
            if (CKVMsg* below = copy != ledger.copyOf.end() ? system.GetMsgFromMap(copy->second) : nullptr)
                copies.push_back(below);
        }
        return copies;
    };
    for (CKVMsg* tremolo : tremolos) {
        std::vector<CKVMsg*> starts = TremoloEndNotes(up, *tremolo, MSGFLAG_TREMOLO_START);
        std::vector<CKVMsg*> ends = TremoloEndNotes(up, *tremolo, MSGFLAG_TREMOLO_END);
        const std::vector<CKVMsg*> startsBelow = copiesOf(starts);
        const std::vector<CKVMsg*> endsBelow = copiesOf(ends);
        if (startsBelow.empty() && endsBelow.empty())
            continue;
        if (!startsBelow.empty() && !endsBelow.empty())
            JoinCopies(down, *tremolo, startsBelow, endsBelow);
        if (keepOriginal)
            continue;
        const bool staysAbove = startsBelow.size() < starts.size() && endsBelow.size() < ends.size();
        auto wentDown = [&](const CKVMsg* note) { return ledger.copyOf.count(note->m_dwMsgId) != 0; };
        if (staysAbove) {
            std::erase_if(starts, [&](const CKVMsg* note) { return !wentDown(note); });
            std::erase_if(ends, [&](const CKVMsg* note) { return !wentDown(note); });
        } else {
            up.DeleteMsg(tremolo, kUnlinkAndFree);
        }
        MarkTremoloEnd(starts, 0);
        MarkTremoloEnd(ends, 0);
    }
}

// Notes, chords or beam groups among a measure's symbols.
bool HoldsMusic(CKVMeas& meas)
{
    for (DWORD id : tickmath::ChildIds(meas)) {
        CKVMsg* msg = tickmath::Resolve(meas, id);
        if (msg && (msg->m_byKind == MSG_NOTE || msg->m_byKind == MSG_CHORD || msg->m_byKind == MSG_BEAM))
            return true;
    }
    return false;
}

void TurnStems(CKVMeas& meas)
{
    for (DWORD id : tickmath::ChildIds(meas)) {
        if (CKVMsg* msg = tickmath::Resolve(meas, id))
            msg->ChangeNoteDirection(kStemOfVoice, 0);
    }
}

void CentreLoneWholeRests(CKVMeas& meas)
{
    for (DWORD id : tickmath::ChildIds(meas)) {
        CKVMsg* msg = tickmath::Resolve(meas, id);
        if (msg && tickmath::IsLoneWholeRest(*msg))
            CentreRest(*msg);
    }
}

// A group kept whole whose notes all went down hands its rests to the
// measure (no group starts with a rest); what is left of it holds nothing
// and goes, as a load would drop it.
void DropEmptyGroups(CKVMeas& meas)
{
    for (DWORD id : tickmath::ChildIds(meas)) {
        CKVMsg* msg = tickmath::Resolve(meas, id);
        if (msg && msg->m_byKind == MSG_BEAM && msg->GetMsgNum() == 0)
            meas.DeleteMsg(msg, kUnlinkAndFree);
    }
}

void DropRestsOfEmptyMeasure(CKVMeas& meas)
{
    if (HoldsMusic(meas))
        return;
    for (DWORD id : tickmath::ChildIds(meas)) {
        CKVMsg* msg = tickmath::Resolve(meas, id);
        if (msg && msg->m_byKind == MSG_REST)
            TakeOut(meas, *msg);
    }
}

// A chord whose other notes went down stands as the note it kept, in its
// measure or its beam group.
void StandLoneNotes(CKVMeas& meas)
{
    for (DWORD id : tickmath::ChildIds(meas)) {
        CKVMsg* msg = tickmath::Resolve(meas, id);
        if (msg && msg->m_byKind == MSG_CHORD) {
            groupmembers::ReplaceChordOfOne(meas, *msg);
        } else if (msg && msg->m_byKind == MSG_BEAM) {
            for (DWORD member : tickmath::ChildIds(*msg))
                if (CKVMsg* chord = tickmath::Resolve(*msg, member); chord && chord->m_byKind == MSG_CHORD)
                    groupmembers::ReplaceChordOfOne(*msg, *chord);
        }
    }
}

// The upper measure once its notes went down: each voice beamed again (but
// one whose members could crowd the measure past its record once its groups
// are broken, which keeps them) where its symbols stand, both measures
// tidied, and every note of both drawn as it sounds. Groups placed anew by
// time would leave the symbols around them where they were, and a rest so
// placed could stand past a symbol played after it.
void SettleMeasures(CKVMeas& up, CKVMeas& down, bool moved, bool keepOriginal)
{
    // A chord whose notes all went down is a rest before its voice is
    // beamed again, so that no group is made of rests alone.
    up.UpdateChord();
    if (moved && !keepOriginal) {
        for (int v = 1; v <= CKVMeas::VOICES; ++v) {
            if (!CVoiceRoom::TakesDissolve(up, static_cast<BYTE>(v), 0, static_cast<short>(CKVMeas::SCALE), false))
                continue;
            up.DisAssembleBeam(static_cast<BYTE>(v));
            up.AutoBindByBeam(static_cast<BYTE>(v), kPlaceAsGiven);
        }
    }
    up.UpdateChord();
    DropEmptyGroups(up);
    StandLoneNotes(up);
    down.UpdateChord();
    CentreLoneWholeRests(down);
    up.UpdatePos(0, 0, 0, 0);
    TurnStems(up);
    TurnStems(down);
    DropRestsOfEmptyMeasure(up);
    DropRestsOfEmptyMeasure(down);
    spacing::SpellOffKeyNotes(down);
    if (moved)
        spacing::SpellOffKeyNotes(up);
}

// Whether every upper measure stays within what its record counts, decided
// before the lower staff goes in. A measure whose notes go down has its
// groups broken and made again, one voice after the other, and a group it
// cannot break hands the rests it starts with to the measure: it must hold
// every member of its groups at once. (A lower measure refuses a copy it has
// no room for, and the note stays above; with the original kept nothing
// changes above.)
bool SplitFitsRecords(CKVDoc& doc, CKVStaff& upper, bool byVoice, BYTE splitKey, DWORD voiceMask,
                      bool keepOriginal)
{
    if (keepOriginal)
        return true;
    SplitLedger ledger;
    for (LONG i = 0; i < upper.GetMeasNum(); ++i) {
        CKVMeas* up = upper.GetMeas(i);
        if (!up || !up->m_pSystem)
            continue;
        SplitMeasure plan {doc, 0, i, up, nullptr, byVoice, splitKey, voiceMask, ledger};
        const std::vector<SplitMeasure::Step> steps = plan.Plan();
        if (std::none_of(steps.begin(), steps.end(), [](const SplitMeasure::Step& step) { return step.goesDown; }))
            continue;
        CVoiceRoom room;
        for (int v = 1; v <= CKVMeas::VOICES; ++v)
            room.Dissolve(*up, static_cast<BYTE>(v), 0, static_cast<short>(CKVMeas::SCALE), false);
        if (!room.Fits())
            return false;
    }
    return true;
}

} // namespace

void CKVDoc::SplitStaff(int staff, int byVoice, BYTE splitKey, BYTE clef, DWORD voiceMask, int bassClef,
                        int keepOriginal, BYTE*)
{
    // A split that would crowd a measure past its record is refused before
    // anything changes; nothing moves unless the lower staff is really there.
    CKVSystem* before = m_pCurSystem ? m_pCurSystem : MasterSystem(*this);
    CKVStaff* split = before ? before->GetStaff(static_cast<short>(staff)) : nullptr;
    if (split && !SplitFitsRecords(*this, *split, byVoice == 1, splitKey, voiceMask, keepOriginal != 0))
        return;
    if (!InsertStaves(staff, 1, -1, kAfterIndex, kPlainStaffMode, kFiveLines, kFullSize))
        return;
    CKVSystem* system = m_pCurSystem ? m_pCurSystem : MasterSystem(*this);
    CKVStaff* upper = system ? system->GetStaff(static_cast<short>(staff)) : nullptr;
    CKVStaff* lower = system ? system->GetStaff(static_cast<short>(staff + 1)) : nullptr;
    if (!upper || !lower)
        return;
    std::memcpy(lower->m_byChannel, upper->m_byChannel, sizeof(lower->m_byChannel));
    std::memcpy(lower->m_byVoiceFirst, upper->m_byVoiceFirst, sizeof(lower->m_byVoiceFirst));
    std::memcpy(lower->m_byVoiceSecond, upper->m_byVoiceSecond, sizeof(lower->m_byVoiceSecond));
    std::memcpy(lower->m_byVoiceThird, upper->m_byVoiceThird, sizeof(lower->m_byVoiceThird));
    lower->m_byDisplayFlags = upper->m_byDisplayFlags;
    if (bassClef == 1) {
        lower->SetClefType(kBassClef);
        upper->m_byGroupBracket[0] |= kJoinedPair;
        lower->m_byGroupBracket[1] |= kJoinedPair;
    } else {
        lower->SetClefType(clef);
    }

    // Every measure gives its copies first; the upper measures change only
    // once the ties of the notes that went down hang between their copies.
    SplitLedger ledger;
    std::vector<bool> moved(static_cast<size_t>(std::max<LONG>(upper->GetMeasNum(), 0)), false);
    for (LONG i = 0; i < upper->GetMeasNum(); ++i) {
        CKVMeas* up = upper->GetMeas(i);
        CKVMeas* down = lower->GetMeas(i);
        if (!up || !down)
            continue;
        SplitMeasure split {*this, static_cast<short>(staff + 1), i, up, down, byVoice == 1, splitKey, voiceMask,
                            ledger};
        split.Run();
        moved[static_cast<size_t>(i)] = split.moved;
    }
    ledger.CarryLinks(*system);
    ledger.GiveBackKeys(*system);
    for (LONG i = 0; i < upper->GetMeasNum(); ++i) {
        CKVMeas* up = upper->GetMeas(i);
        CKVMeas* down = lower->GetMeas(i);
        if (up && down)
            CarryTremolos(*up, *down, ledger, keepOriginal != 0);
    }
    if (!keepOriginal)
        ledger.LeaveRests(*system);

    for (LONG i = 0; i < upper->GetMeasNum() && i < static_cast<LONG>(moved.size()); ++i) {
        CKVMeas* up = upper->GetMeas(i);
        CKVMeas* down = lower->GetMeas(i);
        if (up && down)
            SettleMeasures(*up, *down, moved[static_cast<size_t>(i)], keepOriginal != 0);
    }
    m_bModified = 1;
}

int CKVDoc::SetPakToMeas(LONG meas, BYTE style, BYTE numerator, BYTE denominator, char* numeratorText,
                         char* denominatorText, int displayFlag, int pickup, int retime, int allStaves)
{
    CKVSystem* master = MasterSystem(*this);
    if (!master)
        return 0;
    if (!numeratorText || numeratorText[0] == '\0')
        return -1;
    // A length that divides by 0 or leaves its 16 bits is refused before
    // anything changes.
    if (!CKVMeas::FitsTimeSignature(master->m_dwTicksPerQuarter, numerator, denominator))
        return -1;
    const bool composite = std::memchr(numeratorText, '+', std::strlen(numeratorText)) != nullptr;

    const std::vector<CKVMeas*> measures = MeasuresAt(TimeSignatureStaves(*this, *master, allStaves), meas);
    if (measures.empty())
        return 0;
    for (CKVMeas* m : measures) {
        m->m_byTimeStyle = style;
        m->m_nTimeNum = numerator;
        m->m_nTimeDen = denominator;
        if (displayFlag)
            m->m_byOptions = static_cast<BYTE>((m->m_byOptions | CKVMeas::OPT_TIME_SHOWN) & ~CKVMeas::OPT_TIME_HIDDEN);
        else
            m->m_byOptions = static_cast<BYTE>((m->m_byOptions | CKVMeas::OPT_TIME_HIDDEN) & ~CKVMeas::OPT_TIME_SHOWN);
        m->CalcWholeCount();
        CopyTimeText(m->m_szTimeNumText, numeratorText);
        CopyTimeText(m->m_szTimeDenText, denominatorText);
        if (!composite) {
            std::memset(m->m_szTimeNumText, 0, kCompositeClearedBytes);
            std::memset(m->m_szTimeDenText, 0, kCompositeClearedBytes);
        }
        if (pickup)
            m->m_wObjWord = static_cast<WORD>(m->m_wObjWord | CKVMeas::PICKUP);
        else
            m->m_wObjWord = static_cast<WORD>(m->m_wObjWord & ~CKVMeas::PICKUP);
        if (retime) {
            for (int voice = 1; voice <= CKVMeas::VOICES; ++voice)
                m->UpdateStartTime(static_cast<BYTE>(voice), 1, 1, 0);
        }
    }
    m_bModified = 1;
    return 1;
}

int CKVDoc::SetPakToMeas(LONG meas, short marker, short length, BYTE style, BYTE numerator, BYTE denominator,
                         char* numeratorText, char* denominatorText)
{
    CKVSystem* master = MasterSystem(*this);
    if (!master || length <= 0)
        return 0;
    std::vector<CKVStaff*> staves;
    for (short s = 0; s < master->GetStaffNum(); ++s)
        staves.push_back(master->GetStaff(s));
    const std::vector<CKVMeas*> measures = MeasuresAt(staves, meas);
    if (measures.empty())
        return 0;
    for (CKVMeas* m : measures) {
        m->m_wMarker = static_cast<WORD>(marker);
        m->m_nLength = length;
        m->m_byTimeStyle = style;
        m->m_nTimeNum = numerator;
        m->m_nTimeDen = denominator;
        CopyTimeText(m->m_szTimeNumText, numeratorText);
        CopyTimeText(m->m_szTimeDenText, denominatorText);
    }
    m_bModified = 1;
    return 1;
}
