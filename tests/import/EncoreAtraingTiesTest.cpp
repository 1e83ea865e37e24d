// atraing.enc against what the file itself says: the ties it marks across a
// bar line are bound unless the tie rule refuses them for a reason it names,
// and its notes sound the keys the file stores for them, note by note; the
// few that do not are listed with the reason the file gives.

#include "EncoreTestSupport.h"
#include "import/EncConvert.h"
#include "import/EncImport.h"
#include "model/TickMath.h"
#include "support/Drawing.h"
#include "support/NodeSupport.h"
#include "timing/TieLinks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kvtest;

namespace {

constexpr BYTE kEncNote = 9;
constexpr BYTE kTieStartBit = 1;
constexpr BYTE kTieEndBit = 2;
constexpr BYTE kAccidentalBits = 15;

// The tie that starts at a note; null when none does.
CKVMsg* StartedTie(CKVMsg& note)
{
    for (short i = 0; i < note.GetMsgNum(); ++i) {
        CKVMsg* child = note.GetMsg(i);
        if (child && child->m_byKind == MSG_TIE && child->m_dwWord == note.m_dwMsgId)
            return child;
    }
    return nullptr;
}

class EncoreAtraingTies : public KvTest {
protected:
    void SetUp() override
    {
        KvTest::SetUp();
        // Made only once the process-wide state is reset, so that the
        // import runs as in a fresh process: a document made before the
        // reset imports the file otherwise.
        owned = std::make_unique<CKVDoc>();
        const auto path = SharedEncoreFile("atraing.enc");
        if (!path)
            GTEST_SKIP() << "atraing.enc is not there";
        std::vector<BYTE> bytes = LoadBytes(*path);
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        ASSERT_EQ(ImportEncore(file, enc, Doc(), dc.get(), Doc().m_ScoreView, nullptr), 1);
        master = Doc().m_arrSystem.GetAt(0);
        // The import lets go of the symbols it converted; the file's own
        // records come from a second read.
        stored = ReadEncore(bytes, nullptr);
        ASSERT_EQ(stored.result, 1);
    }

    // The Encore notes of one staff in one measure.
    std::vector<CEncSymbol*> EncNotes(int staff, int meas)
    {
        std::vector<CEncSymbol*> notes;
        CEncMeas* m = stored.doc->m_arrMeas[meas];
        for (int i = 0; i < m->m_arrNoteRestSymbols.GetSize(); ++i) {
            CEncSymbol* symbol = m->m_arrNoteRestSymbols[i];
            if (symbol->WhatIsSymbol() == kEncNote && symbol->GetStaffIndex() == staff)
                notes.push_back(symbol);
        }
        return notes;
    }

    CKVMeas* Meas(int staff, int meas) { return master->GetStaff(static_cast<short>(staff))->GetMeas(meas); }

    std::vector<CKVMsg*> Notes(int staff, int meas)
    {
        std::vector<CKVMsg*> notes;
        kvtest::AppendNotesUnder(*Meas(staff, meas), notes);
        return notes;
    }

    // The ties the score holds, each counted at the note it starts at.
    int TieCount()
    {
        int count = 0;
        for (int s = 0; s < master->GetStaffNum(); ++s)
            for (int m = 0; m < master->GetMeasNum(); ++m)
                for (CKVMsg* note : Notes(s, m))
                    count += StartedTie(*note) != nullptr;
        return count;
    }

    short Y(const CEncSymbol& symbol) { return EncStandardY(Doc().m_nStaffSpace, symbol.byY()); }

    std::unique_ptr<CKVDoc> owned;
    CKVDoc& Doc() { return *owned; }
    CEncDoc enc;
    EncRead stored;
    std::unique_ptr<TestDC> dc = MakeRecordingDC(800, 600, 72);
    CKVSystem* master = nullptr;
};

// A tie the file marks across a bar line: a note with the tie-start flag,
// the last at its height in its measure, and a note with the tie-end flag at
// the same height at the first onset of the staff's next measure.
struct MarkedTie {
    std::string where;
    int staff = 0;
    int meas = 0;
    const CEncSymbol* from = nullptr; // the file's two notes
    const CEncSymbol* to = nullptr;
    CKVMsg* first = nullptr; // the imported notes at that height
    CKVMsg* second = nullptr;
    bool bound = false;
};

class EncoreAtraingMarkedTies : public EncoreAtraingTies {
protected:
    std::vector<MarkedTie> MarkedTies()
    {
        std::vector<MarkedTie> ties;
        for (int s = 0; s < master->GetStaffNum(); ++s) {
            for (int m = 0; m + 1 < master->GetMeasNum(); ++m) {
                const std::vector<CEncSymbol*> here = EncNotes(s, m);
                const std::vector<CEncSymbol*> next = EncNotes(s, m + 1);
                if (next.empty())
                    continue;
                int onset = 0xFFFF;
                for (const CEncSymbol* b : next)
                    onset = std::min<int>(onset, b->wTime());
                for (const CEncSymbol* a : here) {
                    if (!(a->byParam1() & kTieStartBit))
                        continue;
                    if (std::any_of(here.begin(), here.end(), [&](const CEncSymbol* later) {
                            return later->byY() == a->byY() && later->wTime() > a->wTime();
                        }))
                        continue;
                    const auto facing = std::find_if(next.begin(), next.end(), [&](const CEncSymbol* b) {
                        return (b->byParam1() & kTieEndBit) && b->byY() == a->byY() && b->wTime() == onset;
                    });
                    if (facing == next.end())
                        continue;
                    MarkedTie tie;
                    tie.where = "staff " + std::to_string(s) + ", measures " + std::to_string(m) + " to " +
                                std::to_string(m + 1) + ", step " + std::to_string(a->byY());
                    tie.staff = s;
                    tie.meas = m;
                    tie.from = a;
                    tie.to = *facing;
                    for (CKVMsg* note : Notes(s, m))
                        if (note->m_nPosY == Y(*a) && (!tie.first || note->m_nPosX > tie.first->m_nPosX))
                            tie.first = note;
                    for (CKVMsg* note : Notes(s, m + 1))
                        if (note->m_nPosY == Y(**facing) && (!tie.second || note->m_nPosX < tie.second->m_nPosX))
                            tie.second = note;
                    for (short i = 0; tie.first && i < tie.first->GetMsgNum(); ++i) {
                        CKVMsg* child = tie.first->GetMsg(i);
                        if (child && child->m_byKind == MSG_TIE && tielink::EndOf(*child) == tie.second)
                            tie.bound = true;
                    }
                    ties.push_back(tie);
                }
            }
        }
        return ties;
    }

    // Why the engine's tie rule refuses an unbound pair: a note between, or
    // keys that differ; empty when it names neither.
    std::string RuleReason(const MarkedTie& tie)
    {
        CKVMsg* first = tie.first;
        CKVMsg* second = tie.second;
        if (std::abs(first->GetMidiKey() - second->GetMidiKey()) > 1)
            return "keys differ (" + std::to_string(first->GetMidiKey()) + ", " +
                   std::to_string(second->GetMidiKey()) + ")";
        std::vector<CKVMsg*> notes;
        kvtest::AppendNotesUnder(*tickmath::MeasureOf(first), notes);
        for (CKVMsg* note : notes)
            if (note->m_byVoice == first->m_byVoice && note->m_nPosX > first->m_nPosX)
                return "a note of its voice follows it in its measure";
        notes.clear();
        kvtest::AppendNotesUnder(*tickmath::MeasureOf(second), notes);
        for (CKVMsg* note : notes)
            if (note->m_byVoice == first->m_byVoice && note->m_nPosX < second->m_nPosX)
                return "a note of its voice comes before it in the next measure";
        return {};
    }

    // The free curves that start where a marked tie starts.
    int FreeCurvesAt(const MarkedTie& tie)
    {
        CKVMeas* meas = Meas(tie.staff, tie.meas);
        const short x =
            meas->AbsXToMeasX(static_cast<short>(tie.from->wX() + stored.doc->m_arrMeas[tie.meas]->byPakArea()));
        int count = 0;
        for (short i = 0; i < meas->GetMsgNum(); ++i) {
            CKVMsg* msg = meas->GetMsg(i);
            count += msg && msg->m_byKind == MSG_PAGESLUR && msg->m_nPosX == x && msg->m_nPosY == Y(*tie.from);
        }
        return count;
    }
};

// The marked ties that the engine's tie rule refuses, with its reason: in
// each a later note of the first note's voice follows it in its measure (the
// file keeps two lines, or a chord spread over two onsets, in one voice).
const std::map<std::string, std::string> kRefusedTies {
    {"staff 16, measures 27 to 28, step 5", "a note of its voice follows it in its measure"},
    {"staff 16, measures 83 to 84, step -3", "a note of its voice follows it in its measure"},
    {"staff 16, measures 123 to 124, step -3", "a note of its voice follows it in its measure"},
    {"staff 28, measures 43 to 44, step 13", "a note of its voice follows it in its measure"},
    {"staff 28, measures 51 to 52, step 12", "a note of its voice follows it in its measure"},
};

// Every marked tie that the engine's tie rule allows is bound, and makes no
// free curve; the ones it refuses are exactly those listed, each for its
// reason, and keep the file's curve as a free one.
TEST_F(EncoreAtraingMarkedTies, EveryTieMarkedAcrossABarLineIsBoundUnlessTheRuleRefusesIt)
{
    int bound = 0;
    int curves = 0;
    std::map<std::string, std::string> refused;
    const std::vector<MarkedTie> ties = MarkedTies();
    for (const MarkedTie& tie : ties) {
        if (!tie.first || !tie.second) {
            ADD_FAILURE() << tie.where << ": a note of the pair was not imported";
            continue;
        }
        const int free = FreeCurvesAt(tie);
        curves += free;
        if (tie.bound) {
            ++bound;
            EXPECT_EQ(free, 0) << tie.where << ": bound, and a free curve as well";
            EXPECT_EQ(Doc().IsEnableBindByTie(tie.first, tie.second, 0), 1)
                << tie.where << ": bound, yet the tie rule refuses it (" << RuleReason(tie) << ")";
            continue;
        }
        EXPECT_EQ(free, 1) << tie.where << ": refused, and the file's curve is not kept";
        if (Doc().IsEnableBindByTie(tie.first, tie.second, 1)) {
            ADD_FAILURE() << tie.where << ": the tie rule allows it, yet the import left it unbound";
            continue;
        }
        const std::string reason = RuleReason(tie);
        EXPECT_FALSE(reason.empty()) << tie.where
                                     << ": the tie rule refuses it, naming no note between nor keys "
                                        "that differ";
        refused[tie.where] = reason;
    }
    EXPECT_EQ(refused, kRefusedTies);
    // Every tie of the score, those inside a measure too: as many as an
    // import in a fresh process binds.
    EXPECT_EQ(TieCount(), 1792);
    std::printf("atraing.enc: %d of %zu ties marked across a bar line bound, %zu refused by the tie rule, %d free "
                "curves made for them\n",
                bound, ties.size(), refused.size(), curves);
    RecordProperty("marked", static_cast<int>(ties.size()));
    RecordProperty("bound", bound);
    RecordProperty("free_curves", curves);
    EXPECT_GT(ties.size(), 300u);
}

// The notes whose key differs from the one the file stores, each with the
// reason the file gives: the second note of a tie the rule refuses (above),
// or a note the first one's tie carries on to inside its measure, shows no
// accidental in the file and keeps the key of the tied note there; without
// the tie its own position gives it the key without that accidental.
const std::set<std::string> kKeysOfARefusedTie {
    "staff 16, measure 84, file x 4, step -3: 35, the file stores 34",
    "staff 16, measure 84, file x 52, step -3: 35, the file stores 34",
    "staff 16, measure 124, file x 6, step -3: 35, the file stores 34",
};

// Note by note over the whole file: the file's notes of a step in a measure
// are paired column by column (their x) with the imported notes of that
// height in the order of their x. A column of the file with two notes at one
// step (a unison of two spellings) is one note of the imported chord, whose
// key is one of the two; the other is counted apart. Every other note
// sounds the key the file stores, but those listed above.
TEST_F(EncoreAtraingMarkedTies, NotesSoundTheKeysTheFileStores)
{
    // The notes that the ties which the rule refuses carry their key to, in
    // the file: the second note and the notes its own ties reach.
    std::map<CKVMsg*, const MarkedTie*> carried;
    const std::vector<MarkedTie> ties = MarkedTies();
    for (const MarkedTie& tie : ties) {
        if (tie.bound || !tie.second || !kRefusedTies.count(tie.where))
            continue;
        EXPECT_EQ(tie.to->byAccidental() & kAccidentalBits, 0) << tie.where << ": the file shows an accidental";
        std::set<CKVMsg*> seen;
        for (CKVMsg* note = tie.second; note && seen.insert(note).second;) {
            carried[note] = &tie;
            CKVMsg* link = StartedTie(*note);
            note = link ? tielink::EndOf(*link) : nullptr;
        }
    }

    int compared = 0;
    int unisons = 0;
    std::set<std::string> differing;
    for (int s = 0; s < master->GetStaffNum(); ++s) {
        for (int m = 0; m < master->GetMeasNum(); ++m) {
            // Step, then column x, to the stored keys.
            std::map<int, std::map<int, std::vector<int>>> file;
            for (const CEncSymbol* symbol : EncNotes(s, m))
                file[symbol->byY()][symbol->wX()].push_back(symbol->byKeyNo());
            std::map<int, std::vector<CKVMsg*>> imported;
            for (CKVMsg* note : Notes(s, m))
                imported[note->m_nPosY].push_back(note);
            for (auto& [y, notes] : imported)
                std::sort(notes.begin(), notes.end(),
                          [](const CKVMsg* a, const CKVMsg* b) { return a->m_nPosX < b->m_nPosX; });
            for (const auto& [step, columns] : file) {
                std::vector<CKVMsg*>& own = imported[EncStandardY(Doc().m_nStaffSpace, step)];
                if (own.size() != columns.size()) {
                    ADD_FAILURE() << "staff " << s << ", measure " << m << ", step " << step << ": "
                                  << columns.size() << " columns in the file, " << own.size() << " notes imported";
                    continue;
                }
                size_t i = 0;
                for (const auto& [x, keys] : columns) {
                    CKVMsg* note = own[i++];
                    ++compared;
                    unisons += static_cast<int>(keys.size()) - 1;
                    const int key = note->GetMidiKey();
                    if (std::find(keys.begin(), keys.end(), key) != keys.end())
                        continue;
                    const std::string what = "staff " + std::to_string(s) + ", measure " + std::to_string(m) +
                                             ", file x " + std::to_string(x) + ", step " + std::to_string(step) +
                                             ": " + std::to_string(key) + ", the file stores " +
                                             std::to_string(keys.front());
                    differing.insert(what);
                    const auto reason = carried.find(note);
                    if (reason == carried.end())
                        ADD_FAILURE() << what << ": no reason in the file";
                    else
                        std::printf("key of a refused tie (%s): %s\n", reason->second->where.c_str(),
                                    what.c_str());
                }
            }
        }
    }
    EXPECT_EQ(differing, kKeysOfARefusedTie);
    // The import counts the unisons it leaves out, and there are no others.
    EXPECT_EQ(unisons, 31);
    EXPECT_EQ(enc.m_leftOutNotes.unisons, static_cast<DWORD>(unisons));
    std::printf("atraing.enc: %zu of %d notes differ from the keys the file stores (%d more of a unison of two "
                "spellings in one chord, not imported)\n",
                differing.size(), compared, unisons);
    RecordProperty("differing", static_cast<int>(differing.size()));
    EXPECT_GT(compared, 7000);
}

} // namespace
