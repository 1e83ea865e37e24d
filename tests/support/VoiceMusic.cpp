// The music of a score's voices in playing order, and what differs between
// two readings of it.

#include "support/VoiceMusic.h"

#include "document/KVDoc.h"
#include "model/KVBackupPtrArray.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/TickMath.h"

#include <algorithm>
#include <numeric>

namespace kvtest {

namespace {

// Entries reads no deeper than this: depth 0 is the measure's own children, so beam groups nested
// up to four levels below the measure are read and anything deeper is left out.
constexpr int kMaxDepth = 4;

// The notes, rests and chords (whole) of a node's voices, beam group
// members among them, in tree order, each with the id of the measure's
// child that holds it.
void Entries(CKVObject& node, std::vector<std::pair<CKVMsg*, DWORD>>& out, DWORD holder, int depth)
{
    // The cap bounds the recursion. A beam nested past it adds nothing to the line.
    if (depth > kMaxDepth)
        return;
    for (CKVMsg* msg : tickmath::LiveChildren(node)) {
        // A top-level symbol is its own holder. Every member of a beam group keeps the id of the
        // measure's child that holds it, however deeply nested.
        const DWORD entry = depth == 0 ? msg->m_dwMsgId : holder;
        // Chords are taken whole and never descended into; beams are opened; any other kind is
        // passed over.
        if (tickmath::IsNoteRestChord(*msg))
            out.emplace_back(msg, entry);
        else if (msg->m_byKind == MSG_BEAM)
            Entries(*msg, out, entry, depth + 1);
    }
}

// Builds the comparable reading of one symbol: its kind, place, start, exact length and sorted
// keys.
Sounded SoundOf(CKVMsg& msg)
{
    Sounded sounded;
    sounded.rest = msg.m_byKind == MSG_REST;
    sounded.grace = tickmath::IsGrace(msg);
    sounded.x = msg.m_nPosX;
    sounded.start = msg.m_nStartTime;
    sounded.play = msg.GetPlayTime();
    sounded.id = msg.m_dwMsgId;
    // The length is the exact play fraction in lowest terms, so 6/4 becomes 3/2 (gcd 2) and equal
    // lengths compare equal. Grace notes get 0/1, so only their keys and place tell them apart.
    if (!sounded.grace) {
        tickmath::PlayFraction(msg, sounded.lengthNum, sounded.lengthDen);
        const std::int64_t common = std::gcd(sounded.lengthNum, sounded.lengthDen);
        if (common > 1) {
            sounded.lengthNum /= common;
            sounded.lengthDen /= common;
        }
    } else {
        sounded.lengthNum = 0;
        sounded.lengthDen = 1;
    }
    // A note gives itself and a chord gives its note members. A rest gives none, so its keys and
    // notes stay empty.
    std::vector<CKVMsg*> notes;
    if (msg.m_byKind == MSG_NOTE)
        notes.push_back(&msg);
    else if (msg.m_byKind == MSG_CHORD)
        for (CKVMsg* member : tickmath::Members(msg))
            if (member->m_byKind == MSG_NOTE)
                notes.push_back(member);
    for (CKVMsg* note : notes) {
        // Each key is paired with whether that note starts a tie. The tremolo word gathers the
        // start and end bits of every note it holds.
        sounded.keys.emplace_back(note->GetMidiKey(), (note->m_wFlag & MSGFLAG_TIE_START) != 0);
        sounded.notes.push_back(note->m_dwMsgId);
        sounded.tremolo =
            static_cast<WORD>(sounded.tremolo | (note->m_wFlag & (MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END)));
    }
    // Sorting makes a chord's reading independent of the order its members sit in the tree. Pairs
    // sort by key, then by tie flag.
    std::sort(sounded.keys.begin(), sounded.keys.end());
    return sounded;
}

// Only voices with at least one symbol are recorded. A null measure is skipped by the loop
// condition.
void AddStaff(Music& music, CKVStaff& staff, bool ossia, int index)
{
    for (LONG m = 0; m < staff.GetMeasNum(); ++m) {
        CKVMeas* meas = staff.GetMeas(m);
        for (int voice = 1; meas && voice <= CKVMeas::VOICES; ++voice) {
            VoiceLine line = MusicOfVoice(*meas, voice);
            if (!line.empty())
                music.emplace(VoiceOf {ossia, index, m, voice}, std::move(line));
        }
    }
}

// Whether `after` is `before` with at most exact doubles left out. A double
// sounds like the symbol it doubles, and may sound like the one after it
// too, so which of equal symbols went is open: every way is tried.
bool DoublesLeftOut(const VoiceLine& before, const VoiceLine& after)
{
    // fits[i][j]: before from i on gives after from j on.
    std::vector<std::vector<char>> fits(before.size() + 1, std::vector<char>(after.size() + 1, 0));
    // Base case: both lines used up fit. Row i is filled from the end, so each cell needs only row
    // i+1. before[i] may be dropped when it is an exact double of an earlier symbol of before, or
    // matched to after[j]. For before [C, C] at one place and after [C], the cell fits[0][0] comes
    // out true.
    fits[before.size()][after.size()] = 1;
    for (size_t i = before.size(); i-- > 0;) {
        const bool mayGo = IsExactDouble(before, i);
        for (size_t j = 0; j <= after.size(); ++j)
            fits[i][j] = (mayGo && fits[i + 1][j]) ||
                         (j < after.size() && before[i] == after[j] && fits[i + 1][j + 1]);
    }
    return fits[0][0] != 0;
}

} // namespace

// Name and octave only, with no key number: 60 gives index 0 and octave 60/12-1, so "C4". The
// double modulo keeps negative keys in the table.
std::string KeyName(int key)
{
    static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(kNames[((key % 12) + 12) % 12]) + std::to_string(key / 12 - 1);
}

// Compares what sounds: keys without their tie flags, the length, and whether it is a grace note
// or a rest. Place, start, ids and tremolo are ignored.
bool Sounded::SameNotes(const Sounded& other) const
{
    if (keys.size() != other.keys.size() || lengthNum != other.lengthNum || lengthDen != other.lengthDen ||
        grace != other.grace || rest != other.rest)
        return false;
    for (size_t k = 0; k < keys.size(); ++k)
        if (keys[k].first != other.keys[k].first)
            return false;
    return true;
}

// Timed symbols come by start, then by x. Each grace note is put before the first timed symbol at
// or right of its place and takes that symbol's start. Grace notes right of every timed symbol
// come last.
VoiceLine MusicOfVoice(CKVMeas& meas, int voice)
{
    std::vector<std::pair<CKVMsg*, DWORD>> entries;
    Entries(meas, entries, 0, 0);
    std::vector<CKVMsg*> normal;
    std::vector<CKVMsg*> graces;
    std::map<const CKVMsg*, DWORD> holders;
    for (const auto& [msg, holder] : entries) {
        if (msg->m_byVoice != voice)
            continue;
        (tickmath::IsGrace(*msg) ? graces : normal).push_back(msg);
        holders[msg] = holder;
    }
    // Every symbol passed in was entered in holders above, so the lookup finds its entry.
    const auto sound = [&](CKVMsg& msg) {
        Sounded sounded = SoundOf(msg);
        sounded.entry = holders[&msg];
        return sounded;
    };
    std::stable_sort(normal.begin(), normal.end(), [](const CKVMsg* a, const CKVMsg* b) {
        return a->m_nStartTime != b->m_nStartTime ? a->m_nStartTime < b->m_nStartTime : a->m_nPosX < b->m_nPosX;
    });
    // Grace notes at one place sound lowest first, as the measure's time
    // walk takes them, whatever group holds them.
    std::stable_sort(graces.begin(), graces.end(), [](const CKVMsg* a, const CKVMsg* b) {
        return a->m_nPosX != b->m_nPosX ? a->m_nPosX < b->m_nPosX : a->m_nPosY > b->m_nPosY;
    });
    VoiceLine line;
    size_t g = 0;
    for (CKVMsg* msg : normal) {
        // g only moves forward, so each grace note is placed once, before the earliest timed
        // symbol whose x reaches it.
        for (; g < graces.size() && graces[g]->m_nPosX <= msg->m_nPosX; ++g) {
            line.push_back(sound(*graces[g]));
            line.back().start = msg->m_nStartTime;
        }
        line.push_back(sound(*msg));
    }
    // The line's end is the latest start plus rounded-up length: a symbol at 0 of length 3/2 ends
    // at 0 + (3+2-1)/2 = 2. Trailing grace notes start there.
    int end = 0;
    for (const Sounded& s : line)
        end = std::max<int>(end, s.start + static_cast<int>((s.lengthNum + s.lengthDen - 1) / s.lengthDen));
    for (; g < graces.size(); ++g) {
        line.push_back(sound(*graces[g]));
        line.back().start = end;
    }
    return line;
}

Music MusicOfStaff(CKVStaff& staff, bool ossia, int index)
{
    Music music;
    AddStaff(music, staff, ossia, index);
    return music;
}

// Only the first system's staves are read, regular ones and then ossia ones. The ossia flag in the
// key keeps ossia staff 0 apart from staff 0.
Music MusicOf(CKVDoc& doc)
{
    Music music;
    CKVSystem* system = doc.m_arrSystem.GetSize() > 0 ? doc.m_arrSystem.GetAt(0) : nullptr;
    if (!system)
        return music;
    for (bool ossia : {false, true}) {
        CKVStaffPtrArray* list = ossia ? system->m_pOssiaStaffArray : system->m_pStaffArray;
        for (int s = 0; list && s < list->GetSize(); ++s)
            if (CKVStaff* staff = list->GetAt(s))
                AddStaff(music, *staff, ossia, s);
    }
    return music;
}

// Each grace note is keyed by its id to the symbol it leads into: the first timed symbol after its
// run of grace notes. A grace note with nothing after it still gets an empty entry.
std::map<DWORD, GraceLead> GraceLeads(CKVDoc& doc)
{
    // A rest is led into as itself.
    const auto notesOf = [](const Sounded& s) { return s.notes.empty() ? std::vector<DWORD> {s.id} : s.notes; };
    std::map<DWORD, GraceLead> leads;
    for (const auto& [where, line] : MusicOf(doc)) {
        for (size_t i = 0; i < line.size(); ++i) {
            if (!line[i].grace)
                continue;
            size_t next = i + 1;
            while (next < line.size() && line[next].grace)
                ++next;
            GraceLead& lead = leads[line[i].id];
            // The entry was already made above, so a grace note at the end of its line is listed
            // with no notes.
            if (next >= line.size())
                continue;
            lead.notes = notesOf(line[next]);
            // Spacing that had no room put the notes here on one place with
            // the grace note: it may lead into any of them.
            for (size_t other = next + 1;
                 line[next].x == line[i].x && other < line.size() && line[other].x == line[i].x; ++other) {
                // Only timed symbols at the grace note's place are added. The loop runs only when
                // the first one led into shares that place, and stops at the first symbol
                // elsewhere.
                if (line[other].grace)
                    continue;
                const std::vector<DWORD> more = notesOf(line[other]);
                lead.notes.insert(lead.notes.end(), more.begin(), more.end());
                lead.shared = true;
            }
        }
    }
    return leads;
}

// A chord of C4, tied on, and E4, of length 1, at start 0 and x 120 reads "C4~-E4 1 @0 x120".
// Grace notes show no length.
std::string Described(const Sounded& sounded)
{
    std::string text;
    if (sounded.grace)
        text += "grace ";
    if (sounded.rest) {
        text += "rest";
    } else {
        for (size_t k = 0; k < sounded.keys.size(); ++k)
            text += (k ? "-" : "") + KeyName(sounded.keys[k].first) + (sounded.keys[k].second ? "~" : "");
    }
    if (!sounded.grace) {
        text += " " + std::to_string(sounded.lengthNum);
        if (sounded.lengthDen != 1)
            text += "/" + std::to_string(sounded.lengthDen);
    }
    return text + " @" + std::to_string(sounded.start) + " x" + std::to_string(sounded.x);
}

std::string Described(const VoiceLine& line)
{
    std::string text;
    for (const Sounded& s : line)
        text += (text.empty() ? "" : ", ") + Described(s);
    return "[" + text + "]";
}

std::string Described(const VoiceOf& voice)
{
    const auto& [ossia, staff, measure, v] = voice;
    return std::string(ossia ? "ossia staff " : "staff ") + std::to_string(staff) + " measure " +
           std::to_string(measure) + " voice " + std::to_string(v);
}

// A symbol is an exact double when an earlier symbol at the same x holds every key it holds, ties
// aside, with the same length and grace state. Rests are never doubles or doublers. The backward
// scan stops at the first other x, so only neighbours sharing its place count.
bool IsExactDouble(const VoiceLine& line, size_t index)
{
    const Sounded& double_ = line[index];
    if (double_.rest || double_.keys.empty())
        return false;
    for (size_t i = index; i-- > 0 && line[i].x == double_.x;) {
        const Sounded& held = line[i];
        if (held.rest || held.grace != double_.grace || held.lengthNum != double_.lengthNum ||
            held.lengthDen != double_.lengthDen)
            continue;
        const bool all = std::all_of(double_.keys.begin(), double_.keys.end(), [&](const std::pair<int, bool>& key) {
            return std::any_of(held.keys.begin(), held.keys.end(),
                               [&](const std::pair<int, bool>& h) { return h.first == key.first; });
        });
        if (all)
            return true;
    }
    return false;
}

// Both lines are given one order wherever the tree's order of grace notes is open, so that equal
// music compares equal. Only the first min(a, b) symbols are looked at.
void OrderPiledGraceNotes(VoiceLine& a, VoiceLine& b)
{
    const auto byKeys = [](const Sounded& s, const Sounded& t) { return s.keys < t.keys; };
    const size_t size = std::min(a.size(), b.size());
    // Grace notes first, by their keys; the timed symbols after them keep
    // the order of their starts.
    const auto gracesFirst = [&](VoiceLine& line, size_t from, size_t to) {
        const auto begin = line.begin() + static_cast<std::ptrdiff_t>(from);
        const auto graces = std::stable_partition(begin, line.begin() + static_cast<std::ptrdiff_t>(to),
                                                  [](const Sounded& s) { return s.grace; });
        std::sort(begin, graces, byKeys);
    };
    // Piles of grace notes, and places that several notes of a voice share
    // with grace notes, in either line; joined where they overlap, so that
    // each symbol is ordered once, in both lines alike.
    std::vector<std::pair<size_t, size_t>> places;
    for (const VoiceLine* line : {&a, &b}) {
        for (size_t i = 0; i < size;) {
            size_t end = i + 1;
            size_t timed = (*line)[i].grace ? 0 : 1;
            for (; end < size && (*line)[end].x == (*line)[i].x; ++end)
                timed += (*line)[end].grace ? 0 : 1;
            // A place counts when more than one timed symbol shares it with at least one grace
            // note.
            if (timed > 1 && timed < end - i)
                places.emplace_back(i, end);
            for (size_t g = i; g < end;) {
                size_t pile = g;
                while (pile < end && (*line)[pile].grace)
                    ++pile;
                // A pile is two or more grace notes in a row. The step past pile skips the timed
                // symbol that ended it.
                if (pile - g > 1)
                    places.emplace_back(g, pile);
                g = pile + 1;
            }
            i = end;
        }
    }
    // Sorting by start lets overlapping ranges found in either line be joined into one, so each
    // symbol is reordered once.
    std::sort(places.begin(), places.end());
    for (size_t p = 0; p < places.size();) {
        auto [from, to] = places[p];
        for (++p; p < places.size() && places[p].first < to; ++p)
            to = std::max(to, places[p].second);
        // Inside a range, grace notes move to the front, sorted by keys, and timed symbols keep
        // their order.
        gracesFirst(a, from, to);
        gracesFirst(b, from, to);
    }
}

// Walks both maps in key order. A voice present on one side only is compared with an empty line.
// The lines are copies, so reordering grace piles leaves the callers' maps as they were.
std::vector<std::string> MusicChanges(const Music& before, const Music& after, bool doublesMayGo)
{
    std::vector<std::string> changes;
    auto b = before.begin();
    auto a = after.begin();
    static const VoiceLine kNone;
    while (b != before.end() || a != after.end()) {
        const bool takeBefore = a == after.end() || (b != before.end() && b->first <= a->first);
        const bool takeAfter = b == before.end() || (a != after.end() && a->first <= b->first);
        const VoiceOf& voice = takeBefore ? b->first : a->first;
        VoiceLine was = takeBefore ? b->second : kNone;
        VoiceLine is = takeAfter ? a->second : kNone;
        // Grace piles are ordered only when both lines have the same length, since the ranges are
        // read in both at once.
        if (was != is && was.size() == is.size())
            OrderPiledGraceNotes(was, is);
        // With doublesMayGo, a voice that only lost exact doubles is not reported.
        if (was != is && !(doublesMayGo && DoublesLeftOut(was, is)))
            changes.push_back(Described(voice) + " was " + Described(was) + ", is " + Described(is));
        if (takeBefore)
            ++b;
        if (takeAfter)
            ++a;
    }
    return changes;
}

} // namespace kvtest
