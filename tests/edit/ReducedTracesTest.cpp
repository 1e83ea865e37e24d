// Traces of long random runs, reduced to the steps that matter: a staff
// deletion that empties every block (the others being hidden), a chord over
// a rectangle after a staff move undone, the commands on a rectangle over a
// block not laid out yet, chords made of tuplet notes and the measure copies
// under them, voice changes and respellings over triplets, the plain form
// over a group that a grace group reaches into, drops into one voice, nudges
// that move symbols past others, a measure that two selection records meet,
// ties taken off or judged again at notes in measures that a step left
// alone, every measure of a one-staff score deleted, a chord a beam drops as
// a duplicate, commands that would pile a voice past the ticks its start
// times hold, and notes entered at the height of a note at their spot.

#include "document/SelHit.h"
#include "document/SelRect.h"
#include "document/UndoEntry.h"
#include "model/ImportState.h"
#include "model/KVBlock.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/TickMath.h"
#include "support/ClipboardSupport.h"
#include "support/NodeSupport.h"
#include "support/NoteEntry.h"
#include "support/ScoreIntegrity.h"
#include "support/StructureSupport.h"
#include "support/VoiceMusic.h"
#include "timing/TieLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

class ReducedTracesTest : public kvtest::StructureTest {
protected:
    // Measure `meas` of staff 0 alone selected.
    void Select(int meas)
    {
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        RECT none {0, 0, 0, 0};
        CKVMeas* m = score->Meas(0, meas);
        Doc().AddSelRect(SelRect::kMeas, &none, m, nullptr, Doc().GetBlockByMeas(m));
    }

    void HostStep()
    {
        Doc().ResetBackup();
        Doc().ObjectBackup(1);
    }

    // A paste's host part: the image of measure `meas` of staff 0 in `voice`
    // (cut with `cut`), in a step of its own, then nothing selected and the
    // cursor at `caret` of measure number `number` of staff 0.
    void CopyToCaret(kvtest::ImageBuffer& image, int meas, unsigned char voice, int cut, int number, short caret)
    {
        Doc().ResetBackup();
        Select(meas);
        image.size = Doc().CopyDataToMem(image.data, voice, cut);
        ASSERT_GT(image.size, 0u);
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        Doc().JumpToMeas(number);
        Doc().m_nCurStaff = 0;
        Doc().m_nCaretPos = caret;
    }

    void ExpectWhole(const std::string& when)
    {
        const std::vector<std::string> problems = kvtest::IntegrityProblems(Doc());
        EXPECT_TRUE(problems.empty()) << when << kvtest::Joined(problems);
    }

    // Selects measure `meas` of staff 0 and runs a command on it, checking
    // the score, undo, redo and a reload after it.
    void OnMeasure(int meas, const std::function<void()>& command)
    {
        RECT none {0, 0, 0, 0};
        CKVMeas* m = score->Meas(0, meas);
        Doc().AddSelRect(SelRect::kMeas, &none, m, nullptr, Doc().GetBlockByMeas(m));
        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), command);
        EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
    }

    // The host's drag of a copy of the selection, every voice, and its drop
    // into one voice (0 every voice), overwriting, at a measure number,
    // staff and caret: one step, checked as a command is.
    std::vector<std::string> DragACopyAndDrop(int number, short staff, short caret, unsigned char voice)
    {
        return kvtest::CheckedStep(Doc(), [&] { DragACopyAndDropNow(number, staff, caret, voice); });
    }

    // The same drag and drop, unchecked.
    void DragACopyAndDropNow(int number, short staff, short caret, unsigned char voice)
    {
        Doc().ResetBackup();
        ASSERT_EQ(Doc().SelRectMouseDrag(0, 0), 1);
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        Doc().JumpToMeas(number);
        Doc().m_nCurStaff = staff;
        Doc().m_nCaretPos = caret;
        ASSERT_EQ(Doc().SelRectMouseDrop(voice, 1, 0), 1);
    }

    // `count` grace eighths of voice 1 at positions 0, 1, ... and a group of
    // four eighths from 128: a measure crowded by grace notes.
    void GracesAndAGroup(CKVMeas& meas, short count)
    {
        for (short i = 0; i < count; ++i)
            score->Grace(&meas, {.x = i, .code = DUR_EIGHTH});
        CKVMsg* group = score->Beam(&meas, {.x = 128, .code = DUR_EIGHTH});
        for (short x = 128; x < 256; x += 32)
            score->Note(group, {.x = x, .code = DUR_EIGHTH});
        group->m_nPosX2 = 224;
    }

    // Two quarters of voice 1 at 0 and 192, under one beam with `grouped` or
    // joined by a link of kind `joined`; the one at `full` carries `marks`
    // note marks.
    std::function<void(CKVMeas&)> Marked(short full, short marks, bool grouped = false, BYTE joined = 0)
    {
        return [=, this](CKVMeas& first) {
            CKVMsg* group = grouped ? score->Beam(&first, {.x = 0}) : nullptr;
            for (short x : {0, 192}) {
                CKVMsg* note = score->Note(group ? static_cast<CKVObject*>(group) : &first, {.x = x});
                for (short i = 0; x == full && i < marks; ++i)
                    score->Symbol(note, MSG_NOTEMARK, i);
            }
            if (group)
                group->m_nPosX2 = 192;
            if (joined) {
                score->Tie(first.GetMsg(0), first.GetMsg(1))->m_byKind = joined;
                for (short i : {0, 1})
                    tielink::ClearLonelyTieFlags(*first.GetMsg(i));
            }
        };
    }

    // The live quarter `i` of Marked's two.
    CKVMsg* Quarter(short i) { return score->Meas(0, 0)->GetMsg(i); }

    // A chord of two quarters at 0 whose first note carries a lyric and its
    // second `marks` note marks.
    std::function<void(CKVMeas&)> LyricOverMarks(short marks)
    {
        return [=, this](CKVMeas& first) {
            CKVMsg* chord = score->Chord(&first, {.x = 0}, {0, -8});
            score->Symbol(chord->GetMsg(0), MSG_LYRIC, 0);
            for (short i = 0; i < marks; ++i)
                score->Symbol(chord->GetMsg(1), MSG_NOTEMARK, i);
        };
    }

    // The first note of LyricOverMarks's chord deleted alone, as the host
    // deletes the note its hit test named; its lyric goes to the other.
    void DeleteTheLyricsNote()
    {
        CKVMsg* chord = Quarter(0);
        Doc().m_pLastGroup = nullptr;
        Doc().m_pLastMember = chord;
        Doc().DeleteMsg(chord->GetMsg(0), 1);
    }

    // `events` timed events and a group of eighths of voice 1 from 128 in
    // steps of 16, laid out as `layout` gives them ('n' a note, 'r' a rest),
    // whose members belong to the measure as a read score's do. The
    // group's notes, in order.
    std::vector<CKVMsg*> EventsAndAGroup(CKVMeas& meas, short events, const std::string& layout)
    {
        for (short i = 0; i < events; ++i)
            score->Symbol(&meas, MSG_TIMED_EVENT, static_cast<short>(i / 4));
        CKVMsg* group = score->Beam(&meas, {.x = 128, .code = DUR_EIGHTH});
        std::vector<CKVMsg*> notes;
        short x = 128;
        for (char member : layout) {
            CKVMsg* made = member == 'n' ? score->Note(group, {.x = x, .code = DUR_EIGHTH})
                                         : kvtest::ScoreBuilder::Rest(group, {.x = x, .code = DUR_EIGHTH});
            made->ChangeParent(&meas);
            if (member == 'n')
                notes.push_back(made);
            group->m_nPosX2 = x;
            x = static_cast<short>(x + 16);
        }
        return notes;
    }

    // One way a note leaves its measure through the selection's delete:
    // the host's part, then the command, with the result that says it
    // refused.
    struct Way {
        std::string name;
        std::function<void()> host;
        std::function<int()> command;
        int refused;
    };

    // A note of a group laid out by EventsAndAGroup (`layout` and which of
    // its notes) taken away: a rectangle round it deleted, cut into `image`
    // or dragged away, and the caret on it deleted. `fill` builds the
    // measure and names the note.
    struct GroupBreak {
        std::string prefix;
        std::function<void(CKVMeas&)> fill;
        std::vector<Way> ways;
    };
    std::vector<GroupBreak> GroupBreaks(short events, CKVMsg*& note, kvtest::ImageBuffer& image)
    {
        std::vector<GroupBreak> breaks;
        const auto around = [&] {
            Doc().ResetBackup();
            RECT r = Around(note);
            Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
        };
        const std::vector<Way> ways {
            {"deleted", around, [this] { return Doc().DeleteMsgOnSelRect(1); }, 0},
            {"cut", around, [&] { return static_cast<int>(Doc().CopyDataToMem(image.data, 1, 1)); }, -1},
            {"dragged away", around, [this] { return Doc().SelRectMouseDrag(1, 1); }, 0},
            {"deleted at the caret",
             [&] {
                 Doc().JumpToMeas(1);
                 Doc().m_nCurStaff = 0;
                 Doc().m_nCaretPos = note->m_nPosX;
             },
             [this] { return static_cast<int>(Doc().DeleteMsgOnCaret(1, 0, 0, 0)); }, 0},
            // As the host deletes the note its hit test named, after backing
            // its measure up; 1 when the note went.
            {"deleted alone",
             [&] {
                 Doc().ResetBackup();
                 CKVMeas* first = score->Meas(0, 0);
                 first->ObjectBackup(kBackupRecorded, kBackupAlone);
                 CKVMeas* live = first->GetCurBackupObj();
                 note = live != first ? live->GetNewPtr2(note) : note;
                 Doc().m_pLastMember = nullptr;
                 tickmath::ForEachChild(*live, [&](CKVMsg* child, short) {
                     if (child->m_byKind == MSG_BEAM && tielink::IndexOfChild(*child, note) >= 0)
                         Doc().m_pLastGroup = child;
                     return false;
                 });
             },
             [&] {
                 const short before = score->Meas(0, 0)->GetMsgNum();
                 Doc().DeleteMsg(note, 1);
                 return score->Meas(0, 0)->GetMsgNum() != before ? 1 : 0;
             },
             0},
        };
        for (const auto& [layout, which] : {std::pair<std::string, size_t> {"nnrrrrrr", 0}, {"nrrrrrrn", 1}}) {
            breaks.push_back({std::string(which ? "the last" : "the first") + " note of " + layout + " ",
                              [this, &note, events, layout, which](CKVMeas& first) {
                                  note = EventsAndAGroup(first, events, layout)[which];
                              },
                              ways});
        }
        return breaks;
    }

    // A delete of voice 1 over one kind of selection record, by one path,
    // beside a first measure of `events` timed events and a group laid out
    // nnrrrrrr: of voice 2 beside the quarter the delete takes, or of voice
    // 1 with that quarter in the next measure. A delete hands back what its
    // walk tidies: a rectangle's walk tidies every group on its page, a
    // measure's or a block staff's those of what it selects, and a staff's
    // delete none. `crowds` when that would give the first measure more
    // than 255 symbols; otherwise it then holds `symbols` and `groups`. A
    // paste over the selection brings the quarter of the third measure
    // back there.
    struct SelectionDelete {
        std::string name;
        std::function<void(CKVMeas&)> fill;
        std::function<void()> host;
        std::function<int()> command;
        int refused;
        bool crowds;
        int symbols;
        int groups;
    };
    std::vector<SelectionDelete> SelectionDeletes(short events, kvtest::ImageBuffer& image)
    {
        // What the delete does with the first measure's group.
        enum Group { kTidied, kKept, kTaken };
        struct Record {
            const char* name;
            short kind;
            Group beside;
            Group before;
        };
        const Record records[] {
            {"a rectangle", SelRect::kRect, kTidied, kTidied},
            {"its measure", SelRect::kMeas, kTidied, kKept},
            {"the block's staff", SelRect::kBlockStaff, kTidied, kTaken},
            {"the staff", SelRect::kStaff, kKept, kTaken},
        };
        struct Path {
            const char* name;
            std::function<void()> before;
            std::function<int()> command;
            int refused;
        };
        const std::vector<Path> paths {
            {"deleted over", [] {}, [this] { return Doc().DeleteMsgOnSelRect(1); }, 0},
            {"cut over", [] {}, [&image, this] { return static_cast<int>(Doc().CopyDataToMem(image.data, 1, 1)); },
             -1},
            {"dragged away over", [] {}, [this] { return Doc().SelRectMouseDrag(1, 1); }, 0},
            {"pasted over", [&image, this] { CopyToCaret(image, 2, 1, 0, 3, 0); },
             [&image, this] {
                 // Selecting moves the cursor; the host puts it back.
                 Doc().JumpToMeas(3);
                 Doc().m_nCurStaff = 0;
                 Doc().m_nCaretPos = 0;
                 return static_cast<int>(Doc().PastMemoryTo(image.data, image.size, 1, 0, 0));
             },
             -1},
        };
        std::vector<SelectionDelete> out;
        for (const bool beside : {true, false}) {
            const BYTE voice = beside ? 2 : 1;
            const short at = beside ? 0 : 1;
            // Voice 2's own symbols crowd the measure: timed events where
            // the staff's delete leaves them, grace eighths where a walk
            // would take every timed event it selects.
            const auto fill = [this, events, voice, at](CKVMeas& first, bool walked) {
                for (short i = 0; i < events; ++i) {
                    if (walked)
                        score->Grace(&first, {.x = static_cast<short>(i / 2), .code = DUR_EIGHTH, .voice = 2});
                    else
                        score->Symbol(&first, MSG_TIMED_EVENT, static_cast<short>(i / 4), 0, 2);
                }
                CKVMsg* group = score->Beam(&first, {.x = 128, .code = DUR_EIGHTH, .voice = voice});
                for (short i = 0; i < 8; ++i) {
                    const kvtest::NoteShape shape {
                        .x = static_cast<short>(128 + 16 * i), .y = 8, .code = DUR_EIGHTH, .voice = voice};
                    CKVMsg* made = i < 2 ? score->Note(group, shape) : kvtest::ScoreBuilder::Rest(group, shape);
                    made->ChangeParent(&first);
                    group->m_nPosX2 = shape.x;
                }
                score->Note(score->Meas(0, at), {.x = static_cast<short>(64 * at), .y = -8});
                score->Note(score->Meas(0, 2), {.y = -8});
            };
            for (const Record& record : records) {
                const Group group = beside ? record.beside : record.before;
                const int symbols = events + (group == kTidied ? 7 : group == kKept ? 1 : 0);
                const short kind = record.kind;
                const auto select = [this, kind, at] {
                    RECT r {0, 0, 0, 0};
                    if (kind == SelRect::kRect)
                        r = Around(NoteOfVoiceOneAt(*score->Meas(0, at), static_cast<short>(64 * at)));
                    CKVMeas* meas = score->Meas(0, at);
                    Doc().AddSelRect(kind, &r, kind == SelRect::kMeas ? meas : nullptr,
                                     kind >= SelRect::kBlockStaff ? score->Staff(0) : nullptr,
                                     kind == SelRect::kMeas || kind == SelRect::kBlockStaff
                                         ? Doc().GetBlockByMeas(meas)
                                         : nullptr);
                };
                for (const Path& path : paths) {
                    out.push_back(
                        {std::string(path.name) + " " + record.name +
                             (beside ? ", a group of voice 2 beside, " : ", a group of voice 1 before, ") +
                             std::to_string(events) + " events",
                         [fill, kind](CKVMeas& first) { fill(first, kind != SelRect::kStaff); },
                         [path, select, this] {
                             path.before();
                             Doc().ResetBackup();
                             select();
                         },
                         path.command, path.refused, group == kTidied && symbols > 255, symbols,
                         group == kTaken ? 0 : 1});
                }
            }
        }
        return out;
    }

    // `count` triplet eighths of voice 1, 28 apart, the one at `full` (none
    // for -1) carrying 255 note marks, and a grace eighth of their word just
    // before the one at `grace` (none for -1).
    std::function<void(CKVMeas&)> EighthsOfOneWord(int count, int full, int grace = -1)
    {
        return [=, this](CKVMeas& first) {
            for (int i = 0; i < count; ++i) {
                CKVMsg* note =
                    score->Note(&first, {.x = static_cast<short>(28 * i), .code = DUR_EIGHTH, .tuplet = 0x0203});
                for (short m = 0; i == full && m < 255; ++m)
                    score->Symbol(note, MSG_NOTEMARK, m);
            }
            if (grace >= 0)
                score->Grace(&first,
                             {.x = static_cast<short>(28 * grace - 1), .code = DUR_EIGHTH, .tuplet = 0x0203});
        };
    }

    // Checks the tuplets over EighthsOfOneWord's eighths in a measure: one
    // over each run of `run` eighths but the run of the full one, which
    // keeps its word and its 255 symbols. The grace eighth, alone, holds no
    // tuplet and keeps its word, inside a run or between runs.
    static void ExpectTupletRuns(CKVMeas& meas, int count, int full, int run, int grace = -1)
    {
        std::vector<CKVMsg*> notes;
        kvtest::AppendNotesUnder(meas, notes);
        std::vector<CKVMsg*> graces;
        std::erase_if(notes, [&](CKVMsg* note) {
            const bool isGrace = tickmath::IsGrace(*note);
            if (isGrace)
                graces.push_back(note);
            return isGrace;
        });
        std::sort(notes.begin(), notes.end(),
                  [](const CKVMsg* a, const CKVMsg* b) { return a->m_nPosX < b->m_nPosX; });
        ASSERT_EQ(notes.size(), static_cast<size_t>(count));
        ASSERT_EQ(graces.size(), grace >= 0 ? 1u : 0u);
        std::map<CKVMsg*, std::vector<int>> holders;
        for (int i = 0; i < count; ++i) {
            for (CKVMsg* tuplet : kvtest::TupletsHeld(*notes[static_cast<size_t>(i)]))
                holders[tuplet].push_back(i);
        }
        std::vector<std::vector<int>> made;
        for (const auto& [tuplet, held] : holders)
            made.push_back(held);
        std::sort(made.begin(), made.end());
        std::vector<std::vector<int>> runs;
        for (int first = 0; first < count; first += run) {
            if (full >= first && full < first + run)
                continue;
            runs.emplace_back();
            for (int i = first; i < first + run; ++i)
                runs.back().push_back(i);
        }
        EXPECT_EQ(made, runs);
        if (full >= 0) {
            EXPECT_EQ(notes[static_cast<size_t>(full)]->GetMsgNum(), 255) << "the full eighth";
            EXPECT_EQ(notes[static_cast<size_t>(full)]->m_wObjWord, 0x0203) << "the full eighth";
        }
        if (grace < 0)
            return;
        EXPECT_EQ(graces.front()->m_wObjWord, 0x0203) << "the grace eighth";
        EXPECT_TRUE(kvtest::TupletsHeld(*graces.front()).empty())
            << "the grace eighth " << (grace % run != 0 ? "inside a run" : "between runs");
    }

    // The note of voice 1 at x that stands in the measure itself.
    static CKVMsg* NoteOfVoiceOneAt(CKVMeas& meas, short x)
    {
        CKVMsg* found = nullptr;
        tickmath::ForEachChild(meas, [&](CKVMsg* msg, short) {
            if (msg->m_byKind == MSG_NOTE && msg->m_byVoice == 1 && msg->m_nPosX == x)
                found = msg;
            return false;
        });
        return found;
    }

    // `events` timed events and a group of voice 1 from 0 of `members`
    // eighths `step` apart, two notes and the rest rests, each lower than
    // the one before, whose members belong to the measure.
    void EventsAndAGroupFromTheStart(CKVMeas& meas, short events, short members, short step)
    {
        for (short i = 0; i < events; ++i)
            score->Symbol(&meas, MSG_TIMED_EVENT, static_cast<short>(i / 4));
        CKVMsg* group = score->Beam(&meas, {.code = DUR_EIGHTH});
        for (short i = 0; i < members; ++i) {
            const kvtest::NoteShape shape {
                .x = static_cast<short>(step * i), .y = static_cast<short>(8 - 8 * i), .code = DUR_EIGHTH};
            CKVMsg* made = i < 2 ? score->Note(group, shape) : kvtest::ScoreBuilder::Rest(group, shape);
            made->ChangeParent(&meas);
            group->m_nPosX2 = shape.x;
        }
    }

    // `events` timed events, a group of voice 1 laid out nnrrrrrrrr from 0,
    // two quarters at 120 and 160 joined by a tremolo, and eighths at 200,
    // 210 and 220, every note at a height of its own.
    void EventsATremoloAndEighths(CKVMeas& meas, short events)
    {
        EventsAndAGroupFromTheStart(meas, events, 10, 8);
        CKVMsg* tremolo = score->Note(&meas, {.x = 120, .y = -8});
        score->Note(&meas, {.x = 160, .y = -16});
        for (short x : {200, 210, 220})
            score->Note(&meas, {.x = x, .y = static_cast<short>(-24 - (x - 200) / 10 * 8), .code = DUR_EIGHTH});
        tremolo->BindByTremolo(1);
    }

    // A rectangle round the notes of voice 1 at 200 to 220 of the first
    // measure and then the measure itself selected, backed up in the host's
    // step.
    void SelectTheEndAndItsMeasure()
    {
        CKVMeas* first = score->Meas(0, 0);
        RECT a = Around(NoteOfVoiceOneAt(*first, 200));
        const RECT b = Around(NoteOfVoiceOneAt(*first, 220));
        ::UnionRect(&a, &a, &b);
        Doc().AddSelRect(SelRect::kRect, &a, nullptr, nullptr, nullptr);
        RECT none {0, 0, 0, 0};
        Doc().AddSelRect(SelRect::kMeas, &none, first, nullptr, Doc().GetBlockByMeas(first));
        Doc().ResetBackup();
        Doc().SelMeasBackup(1);
    }

    // Whether the first measure still holds the tremolo of the quarters at
    // 120 and 160, its symbol and the flags of both, or no tremolo at all.
    void ExpectTheTremolo(bool kept)
    {
        CKVMeas* first = score->Meas(0, 0);
        int symbols = 0;
        tickmath::ForEachChild(*first, [&](CKVMsg* msg, short) {
            symbols += msg->m_byKind == MSG_TREMOLO && msg->m_nPosX == 120 && msg->m_nPosX2 == 160 ? 1 : 0;
            return false;
        });
        EXPECT_EQ(symbols, kept ? 1 : 0) << "the tremolo";
        std::vector<CKVMsg*> notes;
        kvtest::AppendNotesUnder(*first, notes);
        for (const CKVMsg* note : notes) {
            const int at = note->m_nPosX;
            const int flags = !kept ? 0 : at == 120 ? MSGFLAG_TREMOLO_START : at == 160 ? MSGFLAG_TREMOLO_END : 0;
            EXPECT_EQ(note->m_wFlag & (MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END), flags)
                << "the note at " << at;
        }
    }

    // A whole rest added by measure number at the end of voice 1 of the
    // first measure, timed there, as the host adds one after its step;
    // whether it went in.
    bool WholeRestInserted()
    {
        CKVMeas* first = score->Meas(0, 0);
        CKVMsg rest(first, POINT {250, 0}, MSG_REST, 0, DUR_WHOLE, 1, 0, 0, 0, 0, 0);
        rest.m_nStartTime = rest.m_nPerformStart = first->GetCurWholeCount(1, -1);
        return Doc().InsertNewMsg(0, 0, &rest) != nullptr;
    }

    // `count` whole notes of voice 1, 960 ticks each.
    void Wholes(CKVMeas& meas, short count)
    {
        for (short i = 0; i < count; ++i)
            score->Note(&meas, {.x = static_cast<short>(7 * i), .code = DUR_WHOLE});
    }

    // A quarter carrying `marks` dynamics, and a quarter rest after it; the
    // quarter.
    CKVMsg* MarkedNoteAndARest(CKVMeas& meas, short marks)
    {
        CKVMsg* note = score->Note(&meas, {.x = 0});
        for (short i = 0; i < marks; ++i)
            score->Symbol(note, MSG_DYNAMIC, i);
        score->Rest(&meas, {.x = 128});
        return note;
    }

    // `count` dotted grace eighths of voice 1, which made rests take 180
    // ticks each.
    void DottedGraces(CKVMeas& meas, short count)
    {
        for (short i = 0; i < count; ++i)
            score->Grace(&meas, {.x = i, .code = DUR_EIGHTH, .dots = 1});
    }

    // A rectangle around the point at which the selection code tests a
    // symbol of staff 0 where its block shows it.
    RECT Around(CKVMsg* msg)
    {
        CKVMeas* meas = tickmath::MeasureOf(msg);
        CKVBlock* block = Doc().GetBlockByMeas(meas);
        CRect handle;
        EXPECT_TRUE(selhit::HandleOnPage(*block, static_cast<int>(score->Staff(0)->GetMeasIndex(meas) - block->m_nFirstMeas),
                                         0, *meas, *msg, handle));
        const POINT p = selhit::HitPoint(handle);
        return RECT {p.x - 2, p.y - 2, p.x + 3, p.y + 3};
    }

    // The point five eighths across the second measure of staff 0, dy below
    // its top line, where its block shows it.
    POINT InTheSecondMeasure(int dy)
    {
        Doc().JumpToMeas(2);
        CKVBlock* block = Doc().m_pCurBlock;
        const int at = static_cast<int>(1 - block->m_nFirstMeas);
        return POINT {block->m_rcBlock.left + (3 * static_cast<short>(block->m_arrMeasX[at]) +
                                               5 * static_cast<short>(block->m_arrMeasX[at + 1])) / 8,
                      block->m_rcBlock.top + static_cast<short>(block->m_arrStaffY[0]) + dy};
    }

    // The point where its block shows position word x of measure `meas` of
    // staff 0, dy below the staff's place (0 gives a note at height 0).
    POINT AtPosition(int meas, short x, int dy)
    {
        Doc().JumpToMeas(meas + 1);
        CKVBlock* block = Doc().m_pCurBlock;
        const int at = static_cast<int>(meas - block->m_nFirstMeas);
        return POINT {block->m_rcBlock.left + static_cast<short>(block->m_arrMeasX[at]) +
                          score->Meas(0, meas)->MeasXToAbsX(x, 0),
                      block->m_rcBlock.top + static_cast<short>(block->m_arrStaffY[0]) + dy};
    }

    // Three triplet eighths of voice 1 from x, unbeamed or under one beam.
    void Triplet(CKVObject* parent, short x)
    {
        for (short i = 0; i < 3; ++i)
            score->Note(parent, {.x = static_cast<short>(x + 32 * i), .y = -16, .code = DUR_EIGHTH, .tuplet = 0x0203});
    }
};

// Hiding two of three staves leaves every block showing the first alone;
// deleting that one staff then empties every block. The blocks go, the page
// is left without one, and the cursor must not stay on the deleted staff.
TEST_F(ReducedTracesTest, DeletingTheOneStaffEveryBlockStillShowsLeavesTheCursorOnNothing)
{
    Make(3, 9, true);
    ASSERT_EQ(Doc().GetPageNum(), 1);
    Doc().JumpToMeas(1);
    Doc().AddSelRect(SelRect::kStaff, nullptr, nullptr, Master()->GetStaff(2), nullptr);
    Doc().AddSelRect(SelRect::kStaff, nullptr, nullptr, Master()->GetStaff(1), nullptr);
    HostStep();
    Doc().StaffHide(0, 0, nullptr);
    for (short b = 0; b < Page(0)->GetBlockNum(); ++b)
        ASSERT_EQ(Block(0, b)->GetStaffNum(), 1);
    ExpectWhole("after hiding");
    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    HostStep();
    ASSERT_EQ(Doc().DeleteStaves(0, 0, 0), 1);
    EXPECT_EQ(Page(0)->GetBlockNum(), 0);
    ExpectWhole("after the deletion");
    EXPECT_EQ(Doc().m_pCurStaff, nullptr);
    EXPECT_EQ(Doc().m_nCurStaff, -1);
}

// Undoing a staff move made with every page selected, under the host's
// whole-document backup, gives the staves back in their places: a chord
// made afterwards over a rectangle on the lower staff is made there.
TEST_F(ReducedTracesTest, AChordOverARectangleAfterAStaffMoveUndoneIsMadeOnTheStaffUnderIt)
{
    Make(2, 9, true);
    Doc().JumpToPage(0);
    for (int staff = 0; staff < 2; ++staff) {
        kvtest::EnterNote(score->Meas(staff, 0), {.start = 0, .y = 0, .code = DUR_QUARTER});
        kvtest::EnterNote(score->Meas(staff, 0), {.start = 240, .y = -8, .code = DUR_QUARTER});
    }
    Doc().UpdateMeasXY(-1);
    const std::string before = kvtest::StoredDump(Doc());

    Doc().SelectAllPages();
    HostStep();
    ASSERT_EQ(Doc().MoveStaff(1, 0, 0), 1);
    Doc().MultiUndoStart();
    ExpectWhole("after undo");
    EXPECT_EQ(kvtest::StoredDump(Doc()), before);

    // A rectangle around the lower staff's two notes, as they stand on
    // page 0.
    CKVBlock* block = Block(0, 0);
    ASSERT_EQ(block->GetStaff(1), Master()->GetStaff(1));
    CKVMeas* lower = score->Meas(1, 0);
    RECT r {100000, 100000, -100000, -100000};
    for (short i = 0; i < lower->GetMsgNum(); ++i) {
        CKVMsg* note = lower->GetMsg(i);
        CRect handle;
        if (!note || note->m_byKind != MSG_NOTE || !selhit::HandleOnPage(*block, 0, 1, *lower, *note, handle))
            continue;
        const POINT p = selhit::HitPoint(handle);
        r = RECT {std::min<LONG>(r.left, p.x - 2), std::min<LONG>(r.top, p.y - 2), std::max<LONG>(r.right, p.x + 3),
                  std::max<LONG>(r.bottom, p.y + 3)};
    }
    Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
    Doc().ResetBackup();
    Doc().SelMeasBackup(1);
    Doc().MakeChord(1);
    ExpectWhole("after the chord");

    auto chords = [](CKVMeas* m) {
        int n = 0;
        for (short i = 0; i < m->GetMsgNum(); ++i)
            if (CKVMsg* msg = m->GetMsg(i); msg && msg->m_byKind == MSG_CHORD)
                ++n;
        return n;
    };
    EXPECT_EQ(chords(score->Meas(0, 0)), 0) << "a chord on the upper staff";
    EXPECT_EQ(chords(score->Meas(1, 0)), 1) << "no chord on the lower staff";
}

// A block that its page was never drawn for, as InsertPage and
// SetAllBlockMeasCount leave it: 0 wide, every measure at x 0. A rectangle
// around the first notes of staff 0 meets no measure's area, yet the
// collection hands out the note at x 0 of each of the block's measures: the
// selection's backup takes those measures too, so that each command below
// (the host's SelMeasBackup first where the command leaves it to the host)
// changes only what its undo step holds.
TEST_F(ReducedTracesTest, ARectangleOverABlockNotLaidOutBacksUpEveryMeasureItTakesNotesFrom)
{
    const std::vector<std::pair<const char*, std::function<void(CKVDoc&)>>> commands {
        {"DetailMsgMoveUpDown",
         [](CKVDoc& doc) {
             doc.ResetBackup();
             doc.SelMeasBackup(1);
             doc.DetailMsgMoveUpDown(0, 3);
         }},
        {"DetailMsgMove", [](CKVDoc& doc) { doc.DetailMsgMove(0, 2); }},
        {"SetColorOfSelElement", [](CKVDoc& doc) { doc.SetColorOfSelElement(0, 0x404040); }},
    };
    for (const auto& [name, command] : commands) {
        Make(2, 9, true);
        Doc().JumpToPage(0);
        CKVBlock* block = Block(0, 0);
        for (int m = 0; m < block->m_nMeasCount; ++m)
            ASSERT_NE(kvtest::EnterNote(score->Meas(0, m), {.start = 0, .y = -8, .code = DUR_QUARTER}), nullptr);
        Doc().UpdateMeasXY(-1);
        block->m_rcBlock.right = block->m_rcBlock.left;
        for (int i = 0; i < block->m_arrMeasX.GetSize(); ++i)
            block->m_arrMeasX.SetAt(i, 0);
        for (int m = 0; m < block->m_nMeasCount; ++m) {
            CKVMeas* meas = score->Meas(0, m);
            meas->m_rcMeas.right = meas->m_rcMeas.left;
        }
        CKVMeas* first = score->Meas(0, 0);
        CKVMsg* note = first->GetMsg(0);
        CRect handle;
        ASSERT_TRUE(note && selhit::HandleOnPage(*block, 0, 0, *first, *note, handle)) << name;
        const POINT p = selhit::HitPoint(handle);
        RECT r {p.x - 2, p.y - 4, p.x + 8, p.y + 4};
        Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
        ASSERT_GE(Doc().GetSelMsgCount(), block->m_nMeasCount) << name;
        ASSERT_FALSE(selhit::Selects(*static_cast<SelRect*>(Doc().m_pSelRectArray->GetAt(0)), block, first)) << name;

        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] { command(Doc()); });
        EXPECT_TRUE(problems.empty()) << name << kvtest::Joined(problems);
    }
}

// A chord made of a triplet's notes keeps the triplet on its members; the
// note it refuses (a second one at a pitch) hands the triplet on before it
// goes. Backing the measure up then copies the chord with the triplet on the
// copies of its notes, whichever member holds it first.
TEST_F(ReducedTracesTest, AChordMadeOfATripletKeepsItsTupletWholeThroughABackup)
{
    for (short second : {-8, 8}) {
        SCOPED_TRACE(second);
        Make(1, 3);
        CKVMeas* meas = score->Meas(0, 0);
        for (int k = 0; k < 3; ++k) {
            ASSERT_NE(kvtest::EnterNote(meas, {.start = static_cast<short>(80 * k),
                                               .y = static_cast<short>(k == 1 ? second : 0),
                                               .code = DUR_EIGHTH,
                                               .tuplet = 0x0203}),
                      nullptr);
        }
        meas->MakeTupletMsg(1, 0, 0);
        ExpectWhole("after the triplet");

        RECT none {0, 0, 0, 0};
        Doc().AddSelRect(SelRect::kMeas, &none, meas, nullptr, Doc().GetBlockByMeas(meas));
        std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
            Doc().ResetBackup();
            Doc().SelMeasBackup(1);
            Doc().MakeChord(1);
        });
        EXPECT_TRUE(problems.empty()) << "the chord" << kvtest::Joined(problems);
        problems = kvtest::CheckedStep(Doc(), [&] {
            Doc().ResetBackup();
            Doc().SelMeasBackup(1);
        });
        EXPECT_TRUE(problems.empty()) << "the backup after it" << kvtest::Joined(problems);
    }
}

// Duplets or triplets made over a measure whose first, middle or last
// symbol is a chord, then its notes made rests and back: the chord's notes go
// with the chord, so a tuplet they end must name a symbol that stays.
TEST_F(ReducedTracesTest, ATupletWithAChordMadeRestsNamesSymbolsThatStay)
{
    for (short chordAt = 0; chordAt < 3; ++chordAt) {
        SCOPED_TRACE(chordAt);
        Make(1, 3);
        CKVMeas* meas = score->Meas(0, 0);
        for (short i = 0; i < 3; ++i) {
            if (i == chordAt)
                score->Chord(meas, {.x = static_cast<short>(96 * i)}, {0, -8});
            else
                score->Note(meas, {.x = static_cast<short>(96 * i)});
        }
        score->Settle();
        // A step's copy of the measure stores the built chord as commands
        // make one; undo gives that back, so the checked steps follow one.
        Select(0);
        Doc().ResetBackup();
        Doc().SelMeasBackup(1);
        Doc().SetNoteSize(0, 12);
        for (const char* step : {"the triplet", "notes to rests", "rests to notes"}) {
            Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
            Select(0);
            const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
                if (step[0] == 't') {
                    Doc().ResetBackup();
                    Doc().SelMeasBackup(1);
                    Doc().SetTuplet(1, 0x0203, 0, 1);
                } else {
                    Doc().ChangeSelNoteToRest(1);
                }
            });
            EXPECT_TRUE(problems.empty()) << step << kvtest::Joined(problems);
        }
    }
}

// A voice-2 note tied into the next measure stands where the first note of a
// voice-1 triplet stands. Moved into voice 1 it is the triplet's duplicate,
// which the re-beaming drops: its tie must leave the next measure's note
// with it, tie-end flag and all.
TEST_F(ReducedTracesTest, AVoiceChangeOntoATripletTakesTheDroppedDuplicatesTieOffItsPartner)
{
    Make(1, 4, true);
    CKVMsg* moved = score->Note(score->Meas(0, 0), {.x = 0, .y = -16, .code = DUR_EIGHTH, .voice = 2});
    Triplet(score->Meas(0, 0), 0);
    CKVMsg* next = score->Note(score->Meas(0, 1), {.x = 0, .y = -16, .code = DUR_EIGHTH, .voice = 2});
    score->Tie(moved, next);
    score->Settle();
    OnMeasure(0, [&] { Doc().ChangeVoice(2, 1); });
}

// A quarter before a triplet under a beam: moving the measure into voice 2
// re-beams the triplet, which frees its group while the command still holds
// the group in the list it walks.
TEST_F(ReducedTracesTest, AVoiceChangeOverAGroupItReBeamsReadsNothingFreed)
{
    Make(1, 4, true);
    score->Note(score->Meas(0, 0), {.x = 0, .y = -8});
    CKVMsg* group = score->Beam(score->Meas(0, 0), {.x = 64, .code = DUR_EIGHTH});
    Triplet(group, 64);
    group->m_nPosX2 = 128; // the group reaches its last member
    score->Settle();
    OnMeasure(0, [&] { Doc().ChangeVoice(1, 2); });
}

// Grace notes under a beam of their own that starts where a group of the
// voice ends: the plain form dissolves the group over its stretch, which
// frees the grace group too while the command still holds it in the list
// it walks. The grace notes take the plain form all the same.
TEST_F(ReducedTracesTest, ThePlainFormOverAGroupAGraceGroupReachesIntoReadsNothingFreed)
{
    Make(1, 4, true);
    CKVMsg* group = score->Beam(score->Meas(0, 0), {.x = 0, .code = DUR_EIGHTH});
    CKVMsg* graces = score->Beam(score->Meas(0, 0), {.x = 32, .code = DUR_EIGHTH, .flags = MSGFLAG_GRACE});
    std::vector<CKVMsg*> notes;
    for (short x : {0, 32})
        notes.push_back(score->Note(group, {.x = x, .y = -8, .code = DUR_EIGHTH}));
    for (short x : {32, 48})
        notes.push_back(score->Grace(graces, {.x = x, .y = -16, .code = DUR_EIGHTH}));
    notes.push_back(score->Note(score->Meas(0, 0), {.x = 64, .y = -8}));
    group->m_nPosX2 = 32;
    graces->m_nPosX2 = 48;
    for (CKVMsg* note : notes)
        note->m_wHeadType = 3;
    score->Settle();
    ExpectWhole("as built");
    OnMeasure(0, [&] { Doc().ChangeToRaw(1); });
    std::function<void(CKVMsg*)> plain = [&](CKVMsg* msg) {
        if (msg->m_byKind == MSG_NOTE) {
            EXPECT_EQ(msg->m_wHeadType, 1) << "note at " << msg->m_nPosX;
        }
        if (msg->m_byKind == MSG_BEAM || msg->m_byKind == MSG_CHORD)
            tickmath::ForEachChild(*msg, [&](CKVMsg* member, short) { return plain(member), false; });
    };
    tickmath::ForEachChild(*score->Meas(0, 0), [&](CKVMsg* msg, short) { return plain(msg), false; });
}

// A chord whose lower note names a tuplet that the upper note owns: the
// backup copy of the measure must point the lower note at the copied tuplet
// although it meets the reference first.
TEST_F(ReducedTracesTest, RespellingAChordThatHoldsATupletTwiceKeepsBothOnTheLiveTuplet)
{
    Make(1, 4, true);
    CKVMsg* chord = score->Chord(score->Meas(0, 0), {.x = 0, .code = DUR_EIGHTH, .tuplet = 0x0203}, {-8, -16});
    CKVMsg* lower = chord->GetMsg(0);
    CKVMsg* upper = chord->GetMsg(1);
    for (CKVMsg* note : {lower, upper})
        note->m_wFlag = static_cast<WORD>(note->m_wFlag | MSGFLAG_CHORD_MEMBER);
    CKVMsg* tuplet = score->Symbol(upper, MSG_TUPLET, 0);
    tuplet->m_dwWord = upper->m_dwMsgId;
    tuplet->m_lHeight = static_cast<LONG>(lower->m_dwMsgId);
    lower->TemporaryMsg(tuplet);
    score->Settle();
    ExpectWhole("as built");
    OnMeasure(0, [&] { Doc().ChangeAccidental(1, 3); });
}

// Three triplet eighths made one chord: the chord's notes stand by pitch, so
// its first note names the tuplet that a later one owns. A copy of the
// measure (the backup of a command's step) must point that name at its own
// copy of the tuplet, not at the one undo keeps.
TEST_F(ReducedTracesTest, ACopiedMeasureNamesItsOwnTupletFromAChordNoteBeforeTheOwner)
{
    Make(2, 9, true);
    CKVMeas* m = score->Meas(0, 0);
    for (const auto& [start, y] : {std::pair<short, short> {0, -15}, {80, -12}, {160, -18}})
        ASSERT_NE(kvtest::EnterNote(m, {.start = start, .y = y, .code = DUR_EIGHTH, .tuplet = 0x0203}), nullptr);
    m->MakeTupletMsg(1, kStemDefault, 0);
    m->MakeChord(1, 0, 255);
    ASSERT_EQ(m->GetMsgNum(), 1);
    CKVMsg* chord = m->GetMsg(0);
    ASSERT_EQ(chord->m_byKind, MSG_CHORD);
    ExpectWhole("before the command");

    RECT none {0, 0, 0, 0};
    Doc().AddSelRect(SelRect::kMeas, &none, m, nullptr, Doc().GetBlockByMeas(m));
    const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] { Doc().SetNoteSize(0, 12); });
    EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
}

// Two chords whose upper notes are tied, copied by a rectangle around their
// lower notes: each chord's copy gives up its upper note and, left with one,
// is dissolved. The second's upper note, met as the chord is copied whole,
// must not reach the tie that the first's given-up note carries through the
// chord copy that no longer stands: the image holds the two lower notes
// alone.
TEST_F(ReducedTracesTest, ARectangleOverTheLowerNotesOfTwoTiedChordsCopiesThemAlone)
{
    Make(1, 9, true);
    CKVMeas* m = score->Meas(0, 1);
    CKVMsg* first = score->Chord(m, {.x = 0}, {8, -8});
    CKVMsg* second = score->Chord(m, {.x = 96}, {8, -8});
    score->Tie(first->GetMsg(1), second->GetMsg(1));
    score->Settle();
    Doc().UpdateMeasXY(-1);
    ExpectWhole("before the copy");
    RECT r = Around(first->GetMsg(0));
    const RECT b = Around(second->GetMsg(0));
    ::UnionRect(&r, &r, &b);
    Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
    kvtest::ImageBuffer image;
    image.size = Doc().CopyDataToMem(image.data, 1, 0);
    ASSERT_GT(image.size, 0u);
    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    Doc().JumpToMeas(5);
    Doc().m_nCurStaff = 0;
    Doc().m_nCaretPos = 0;
    ASSERT_EQ(Doc().PastMemoryTo(image.data, image.size, 1, 0, 0), 1);
    std::vector<CKVMsg*> pasted;
    kvtest::AppendNotesUnder(*score->Meas(0, 4), pasted);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->m_nPosY, pasted[1]->m_nPosY);
    for (const CKVMsg* note : pasted)
        EXPECT_EQ(note->m_wFlag & (MSGFLAG_TIE_START | MSGFLAG_TIE_END), 0);
    ExpectWhole("after the paste");
}

// A block as InsertPage or a re-flow leaves it until its page is drawn: 0
// wide, every measure of it at x 0. A rectangle at the block's left reaches
// the first notes of all its measures, which the backup of the selected
// measures may leave out; each note command backs up every measure it
// changes, in its own step.
TEST_F(ReducedTracesTest, NoteCommandsOverABlockNotLaidOutBackUpEveryMeasureTheyChange)
{
    const std::vector<std::pair<const char*, std::function<void(CKVDoc&)>>> commands {
        {"note size", [](CKVDoc& d) { d.SetNoteSize(0, 12); }},
        {"stem direction", [](CKVDoc& d) { d.ChangeNoteDirection(1, 2); }},
        {"display attributes", [](CKVDoc& d) { d.ChangeNoteAttr(0, 0x10, 1, 0, 0, 0, 0, 3); }},
        {"note mark", [](CKVDoc& d) { d.AddNoteMarkOnSelNote(1, 1, MSG_NOTEMARK, 27); }},
        {"slur direction", [](CKVDoc& d) { d.SelNoteChangeTieSlurDir(0, 1); }},
        {"to rest", [](CKVDoc& d) { d.ChangeSelNoteToRest(1); }},
        {"duration", [](CKVDoc& d) { d.ChangeDurationSelNote(1, 3, 1, 1, 100, 0); }},
        {"grace",
         [](CKVDoc& d) {
             d.ResetBackup();
             d.ChangeToGrace(1);
         }},
    };
    for (const auto& [name, command] : commands) {
        Make(2, 9, true);
        // Two half notes slurred in each measure of the lower staff.
        for (int meas = 0; meas < 9; ++meas) {
            CKVMeas* m = score->Meas(1, meas);
            CKVMsg* a = kvtest::EnterNote(m, {.start = 0, .y = -8, .code = DUR_HALF});
            CKVMsg* b = kvtest::EnterNote(m, {.start = 480, .y = -12, .code = DUR_HALF});
            ASSERT_EQ(Doc().BindNoteBySlur(a, b, 10, 0, 0, 0), 1) << name;
        }
        CKVBlock* block = Block(0, 1);
        block->m_rcBlock.right = block->m_rcBlock.left;
        for (int i = 0; i < block->m_arrMeasX.GetSize(); ++i)
            block->m_arrMeasX.SetAt(i, 0);
        Doc().JumpToPage(0);
        RECT r {block->m_rcBlock.left, block->m_rcBlock.top - 100, block->m_rcBlock.left + 10,
                block->m_rcBlock.bottom + 100};
        Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
        bool changed = false;
        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
            const std::vector<unsigned char> before = kvtest::SavedBytes(Doc());
            command(Doc());
            changed = kvtest::SavedBytes(Doc()) != before;
        });
        EXPECT_TRUE(changed) << name;
        EXPECT_TRUE(problems.empty()) << name << kvtest::Joined(problems);
    }
}

// A drop into one voice merges every voice of each source measure into it:
// two quarters on the last beat each fit where they stand, and the overwrite
// then takes the one that runs past the measure's end away again, a pasted
// note. The slur that such a note started into the next measure must not
// reach the note pasted there.
TEST_F(ReducedTracesTest, ADropThatOverwritesLinksNoSlurToANoteItTookAwayAgain)
{
    for (BYTE slurVoice : {1, 2}) {
        Make(2, 4, true);
        for (int meas = 0; meas < 2; ++meas) {
            for (short start : {0, 240, 480, 720})
                ASSERT_NE(kvtest::EnterNote(score->Meas(0, meas), {.start = start, .y = -12, .code = DUR_QUARTER}),
                          nullptr);
        }
        // A second voice of one quarter on the last beat.
        CKVMsg* second = kvtest::EnterNote(score->Meas(0, 0), {.y = 6, .code = DUR_QUARTER, .voice = 2});
        ASSERT_NE(second, nullptr);
        second->m_nPosX = 192;
        score->Meas(0, 0)->UpdateStartTime(0, 0, 0, 0);
        auto noteAt = [](CKVMeas* meas, short x, BYTE voice) -> CKVMsg* {
            for (short i = 0; i < meas->GetMsgNum(); ++i)
                if (CKVMsg* msg = meas->GetMsg(i); msg && msg->m_nPosX == x && msg->m_byVoice == voice)
                    return msg;
            return nullptr;
        };
        CKVMsg* from = noteAt(score->Meas(0, 0), 192, slurVoice);
        CKVMsg* to = noteAt(score->Meas(0, 1), 0, 1);
        ASSERT_TRUE(from && to);
        Doc().ResetBackup();
        Doc().BindNoteBySlur(from, to, 10, 0, 0, 0);
        ExpectWhole("after the slur");

        Doc().AddSelRect(SelRect::kStaff, nullptr, nullptr, Master()->GetStaff(0), nullptr);
        const std::vector<std::string> problems = DragACopyAndDrop(1, 1, 0, 1);
        EXPECT_TRUE(problems.empty()) << "slur from voice " << int(slurVoice) << kvtest::Joined(problems);
    }
}

// A rectangle's backup walk tests each measure's own rectangle, which a
// measure keeps from its last layout, while the collection of the selected
// symbols tests their places in the block: the backup can leave out a
// measure the collection reaches. Grace notes (which back up the selection
// themselves), beaming and dissolving beams (after the host's backup) back
// that measure up before they change it, so that undo gives the score back.
TEST_F(ReducedTracesTest, GraceAndBeamCommandsBackUpAMeasureTheSelectionsBackupLeftOut)
{
    auto hostStep = [&] {
        Doc().ResetBackup();
        Doc().SelMeasBackup(1);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"grace notes",
         [&] {
             Doc().ResetBackup();
             Doc().ChangeToGrace(1);
         }},
        {"a beam",
         [&] {
             hostStep();
             Doc().BindByBeamGroup(1, 0);
         }},
        {"beams dissolved",
         [&] {
             hostStep();
             Doc().DisAssembleBeam(1);
         }},
    };
    for (const auto& [what, command] : commands) {
        Make(2, 4, true);
        Doc().JumpToPage(0);
        CKVMeas* m = score->Meas(0, 1);
        for (short start : {0, 120, 240, 360})
            ASSERT_NE(kvtest::EnterNote(m, {.start = start, .y = -12, .code = DUR_EIGHTH}), nullptr);
        m->BindByBeam(1, 0, 96, 0, 0);
        Doc().UpdateMeasXY(-1);
        // A rectangle over the measure as its block shows it.
        CKVBlock* block = Doc().GetBlockByMeas(m);
        ASSERT_NE(block, nullptr);
        const int at = static_cast<int>(1 - block->m_nFirstMeas);
        RECT r {block->m_rcBlock.left + static_cast<short>(block->m_arrMeasX[at]) + 2, block->m_rcBlock.top,
                block->m_rcBlock.left + static_cast<short>(block->m_arrMeasX[at + 1]) - 2,
                block->m_rcBlock.bottom};
        Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
        ASSERT_GT(Doc().GetSelMsgCount(), 0) << what;
        // The measure's own rectangle, stale, lies elsewhere.
        m->m_rcMeas.OffsetRect(0, 5000);
        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), command);
        EXPECT_TRUE(problems.empty()) << what << kvtest::Joined(problems);
    }
}

// A tie reaches into a measure that the step copies from one it leaves
// alone: the copy re-links the tie. A command that then takes the tie off
// the note in the measure left alone (replacing the tie into the copied
// note, or replacing the tie leaving a note of the copied measure) changes
// a measure that no copy brings back: undo must hang the tie under that note
// again, naming its own two notes. A command that judges the tie again as a
// slur takes the flag off that note: the step holds its measure first. A
// note entered leaves the tie flags where the ties are: it takes none from
// the group it joins, and a slur beside a tie on the same two notes is not
// judged a second tie, whether it is drawn over the tied notes, the notes
// are entered beside, re-shaped or judged again from either end; when the
// notes can no longer be tied, the tie is judged a slur beside the slur. A
// note of a chord deleted leaves the chord's time, and its voice where it
// stood: a tie into that voice from a note of another voice at the chord's
// place stays a tie, though both voices stand apart from their times.
TEST_F(ReducedTracesTest, ATieTakenOffOrJudgedAgainAtANoteInAMeasureTheStepLeftAloneComesBackWithUndo)
{
    RECT none {0, 0, 0, 0};
    // Two notes of the second measure joined by a tie and a slur.
    auto tieAndSlur = [this] {
        CKVMsg* first = score->Note(score->Meas(0, 1), {.x = 0, .y = -16});
        CKVMsg* second = score->Note(score->Meas(0, 1), {.x = 64, .y = -16});
        score->Tie(first, second);
        score->Tie(first, second)->m_byKind = MSG_SLUR;
        score->Settle();
    };
    // A change made to the second measure alone, backed up in its own step.
    auto onTheSecondMeasure = [this](const std::function<void(CKVMeas&)>& change) {
        return std::function<void()>([this, change] {
            Doc().ResetBackup();
            score->Meas(0, 1)->ObjectBackup(kBackupRecorded, kBackupAlone);
            change(*score->Meas(0, 1)->GetCurBackupObj());
        });
    };
    // Each row builds its score and gives the command to run on it.
    const std::vector<std::pair<const char*, std::function<std::function<void()>()>>> commands {
        {"a tie into a note already tied into from the measure before",
         [&] {
             CKVMsg* from = score->Note(score->Meas(0, 0), {.x = 192, .y = -16});
             score->Note(score->Meas(0, 1), {.x = 0, .y = -16});
             score->Tie(from, score->Note(score->Meas(0, 1), {.x = 64, .y = -16}));
             score->Settle();
             CKVMeas* m = score->Meas(0, 1);
             Doc().AddSelRect(SelRect::kMeas, &none, m, nullptr, Doc().GetBlockByMeas(m));
             return [this] {
                 Doc().ResetBackup();
                 Doc().SelMeasBackup(1);
                 Doc().BindByTie(1, 8, 0, 14, 0);
             };
         }},
        {"automatic ties over a group whose first note ties into the next measure",
         [&] {
             CKVMsg* group = score->Beam(score->Meas(0, 0), {.x = 64, .code = DUR_EIGHTH});
             CKVMsg* first = score->Note(group, {.x = 64, .y = -16, .code = DUR_EIGHTH});
             score->Note(group, {.x = 96, .y = -16, .code = DUR_EIGHTH});
             group->m_nPosX2 = 96;
             score->Tie(first, score->Note(score->Meas(0, 1), {.x = 0, .y = -16}));
             score->Settle();
             return [this] { Doc().AutoTieSlur(8, 0, 0, 0); };
         }},
        {"a tie from a sharp deleted, the accidentals of the measure of its marked second note derived again",
         [&] {
             CKVMsg* sharp = score->Note(score->Meas(0, 0), {.x = 192, .y = -16, .accidental = ACCI_SHARP});
             CKVMsg* second = score->Note(score->Meas(0, 1), {.x = 0, .y = -16});
             for (CKVMsg* note : {sharp, second})
                 note->SetMidiKey(static_cast<BYTE>(note->GetMidiKey() + 1));
             second->m_byMark1 = 1;
             score->Tie(sharp, second);
             score->Settle();
             return [this] {
                 Doc().ResetBackup();
                 score->Meas(0, 0)->ObjectBackup(kBackupRecorded, kBackupCrossStaff);
                 CKVMsg* first = score->Meas(0, 0)->GetMsg(0);
                 ASSERT_TRUE(first && first->GetTieIndex(1) >= 0);
                 Doc().DeleteMsg(first->GetMsg(first->GetTieIndex(1)), 0);
             };
         }},
        {"a note entered with the mouse after a note tied into the next measure, whose tie is then a slur",
         [&] {
             score->Tie(score->Note(score->Meas(0, 1), {.x = 0, .y = -16}),
                        score->Note(score->Meas(0, 2), {.x = 0, .y = -16}));
             score->Settle();
             const POINT p = InTheSecondMeasure(-16);
             return [this, p] { ASSERT_NE(Doc().InsertNewNoteMsg(p, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr); };
         }},
        {"a note entered into a gap of a group whose flag word kept the tie of its first note",
         [&] {
             CKVMsg* group = score->Beam(score->Meas(0, 0), {.x = 0, .code = DUR_EIGHTH, .flags = MSGFLAG_TIE_START});
             CKVMsg* first = score->Note(group, {.x = 0, .y = -16, .code = DUR_EIGHTH});
             score->Tie(first, score->Note(group, {.x = 32, .y = -16, .code = DUR_EIGHTH}));
             score->Note(group, {.x = 96, .y = -8, .code = DUR_EIGHTH});
             group->m_nPosX2 = 96;
             score->Settle();
             return [this] {
                 Doc().ResetBackup();
                 score->Meas(0, 0)->ObjectBackup(kBackupRecorded, kBackupAlone);
                 ASSERT_NE(kvtest::EnterNote(score->Meas(0, 0)->GetCurBackupObj(),
                                             {.start = 240, .y = -24, .code = DUR_EIGHTH}), nullptr);
             };
         }},
        {"a note entered with the mouse beside two notes joined by a tie and a slur",
         [&] {
             tieAndSlur();
             const POINT p = InTheSecondMeasure(0);
             return [this, p] { ASSERT_NE(Doc().InsertNewNoteMsg(p, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr); };
         }},
        {"two notes joined by a tie and a slur nudged up together",
         [&] {
             tieAndSlur();
             CKVMeas* m = score->Meas(0, 1);
             Doc().AddSelRect(SelRect::kMeas, &none, m, nullptr, Doc().GetBlockByMeas(m));
             return [this] {
                 Doc().ResetBackup();
                 Doc().SelMeasBackup(1);
                 Doc().DetailMsgMoveUpDown(0, 3);
             };
         }},
        {"a slur over two tied notes, the host backing up the whole document",
         [&] {
             score->Tie(score->Note(score->Meas(0, 1), {.x = 0, .y = -16}),
                        score->Note(score->Meas(0, 1), {.x = 64, .y = -16}));
             score->Settle();
             return [this] {
                 HostStep();
                 CKVMeas* live = score->Meas(0, 1);
                 ASSERT_EQ(Doc().BindNoteBySlur(live->GetMsg(0), live->GetMsg(1), 8, 0, 0, 0), 1);
             };
         }},
        {"the second of two notes joined by a tie and a slur raised a step, and the links judged again",
         [&] {
             tieAndSlur();
             return onTheSecondMeasure([](CKVMeas& live) {
                 CKVMsg* second = live.GetMsg(1);
                 second->m_nPosY = -20;
                 second->MakeMidiMsgFromY(1);
                 live.SwitchTieSlur();
                 // The tie rule makes both links slurs: no flag is left.
                 CKVMsg* first = live.GetMsg(0);
                 EXPECT_EQ(first->m_wFlag & MSGFLAG_TIE_START, 0);
                 int slurs = 0;
                 for (short i = 0; i < first->GetMsgNum(); ++i)
                     slurs += first->GetMsg(i)->m_byKind == MSG_SLUR ? 1 : 0;
                 EXPECT_EQ(slurs, 2);
             });
         }},
        {"the ties of a note joined to the next by a tie and a slur judged again",
         [&] {
             tieAndSlur();
             return onTheSecondMeasure([](CKVMeas& live) { live.GetMsg(0)->TieMsgOrder(1, nullptr); });
         }},
        {"a note of a chord deleted beside a note of voice 2 tied into voice 1, both voices placed apart from "
         "their times",
         [&] {
             CKVMeas* m = score->Meas(0, 1);
             CKVMsg* held = score->Note(m, {.x = 160, .y = -16, .voice = 2});
             score->Chord(m, {.x = 160}, {-32, -48});
             score->Tie(held, score->Note(m, {.x = 200, .y = -16}));
             score->Settle();
             return onTheSecondMeasure([this](CKVMeas& live) {
                 CKVMsg* chord = nullptr;
                 CKVMsg* held = nullptr;
                 tickmath::ForEachChild(live, [&](CKVMsg* child, short) {
                     if (child->m_byKind == MSG_CHORD)
                         chord = child;
                     else if (child->m_byVoice == 2)
                         held = child;
                     return false;
                 });
                 ASSERT_TRUE(chord && held);
                 Doc().m_pLastMember = chord;
                 Doc().DeleteMsg(chord->GetMsg(0), 1);
                 Doc().m_pLastMember = nullptr;
                 EXPECT_NE(held->m_wFlag & MSGFLAG_TIE_START, 0);
             });
         }},
    };
    for (const auto& [what, build] : commands) {
        Make(1, 3, true);
        const std::function<void()> command = build();
        ExpectWhole(what);
        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), command);
        EXPECT_TRUE(problems.empty()) << what << kvtest::Joined(problems);
    }
}

// Two notes of the second measure joined by a tie and a slur, copied, cut or
// dragged through the clipboard: the image judges the kind of each link
// again, and the slur must not be judged a second tie beside the tie (the
// pair would lose its slur). After the command, and after its undo and redo,
// every pair of notes that a link joins is joined by exactly one tie and one
// slur, and there are as many such pairs as copies of the notes.
TEST_F(ReducedTracesTest, ATieAndASlurOnTheSameNotesStayATieAndASlurThroughTheClipboard)
{
    struct Row {
        std::string name;
        // The joined pairs before the command and after it.
        size_t before;
        size_t after;
        // The host's part, then the command.
        std::function<void()> host;
        std::function<void()> command;
    };
    kvtest::ImageBuffer image;
    auto copy = [&](unsigned char voice, int cut, int number) {
        return [&image, this, voice, cut, number] { CopyToCaret(image, 1, voice, cut, number, 0); };
    };
    auto paste = [&](unsigned char voice, int autoBeam) {
        return [&image, this, voice, autoBeam] {
            Doc().ResetBackup();
            ASSERT_EQ(Doc().PastMemoryTo(image.data, image.size, voice, 0, autoBeam), 1);
        };
    };
    std::vector<Row> rows;
    for (const unsigned char voice : {0, 1})
        for (const int number : {1, 2, 3})
            for (const int autoBeam : {0, 1})
                rows.push_back({"voice " + std::to_string(voice) + " pasted at measure " + std::to_string(number) +
                                    (autoBeam ? " with beams" : " without beams"),
                                1, 2, copy(voice, 0, number), paste(voice, autoBeam)});
    for (const int number : {1, 3})
        rows.push_back({"a copy dragged to measure " + std::to_string(number), 1, 2, [this] { Select(1); },
                        [this, number] { DragACopyAndDropNow(number, 0, 0, 0); }});
    rows.push_back({"cut and pasted back", 0, 1, copy(0, 1, 2), paste(0, 0)});

    // Ties and slurs by the pair of notes they join.
    auto links = [this] {
        std::map<std::pair<DWORD, LONG>, std::pair<int, int>> byPair;
        for (int m = 0; m < 3; ++m) {
            std::vector<CKVMsg*> notes;
            kvtest::AppendNotesUnder(*score->Meas(0, m), notes);
            for (CKVMsg* note : notes)
                for (short i = 0; i < note->GetMsgNum(); ++i) {
                    const CKVMsg* link = note->GetMsg(i);
                    if (!link || !tickmath::IsTieOrSlur(*link) || link->m_dwWord != note->m_dwMsgId)
                        continue;
                    auto& [ties, slurs] = byPair[{link->m_dwWord, link->m_lHeight}];
                    ++(link->m_byKind == MSG_TIE ? ties : slurs);
                }
        }
        return byPair;
    };
    auto expectPairs = [&](const char* when, size_t pairs) {
        const auto byPair = links();
        EXPECT_EQ(byPair.size(), pairs) << when;
        for (const auto& [notes, kinds] : byPair)
            EXPECT_EQ(kinds, std::make_pair(1, 1))
                << when << ": ties and slurs from note " << notes.first << " to note " << notes.second;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Make(1, 3, true);
        CKVMsg* first = score->Note(score->Meas(0, 1), {.x = 0, .y = -16});
        CKVMsg* second = score->Note(score->Meas(0, 1), {.x = 64, .y = -16});
        score->Tie(first, second);
        score->Tie(first, second)->m_byKind = MSG_SLUR;
        score->Settle();
        Doc().UpdateMeasXY(-1);
        row.host();
        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
            row.command();
            expectPairs("after the command", row.after);
            Doc().MultiUndoStart();
            expectPairs("after undo", row.before);
            Doc().MultiRedoStart();
        });
        EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
        expectPairs("after redo", row.after);
    }
}

// A grace note that carries a tuplet of its own, cut or copied alone and
// pasted without beams: its voice holds no timed note in the image, so the
// paste makes no tuplets of that voice again. The tuplet's copy must name
// the note's copy at both ends, not the ids its ends had in the score.
TEST_F(ReducedTracesTest, AGraceNoteKeepsItsTupletWholeThroughTheClipboard)
{
    for (const int cut : {0, 1}) {
        SCOPED_TRACE(cut ? "cut" : "copied");
        Make(1, 3, true);
        score->Grace(score->Meas(0, 1), {.x = 0, .code = DUR_EIGHTH, .tuplet = 0x0203});
        score->Meas(0, 1)->MakeTupletMsg(1, kStemDefault, 0);
        score->Settle();
        Doc().UpdateMeasXY(-1);
        ExpectWhole("before the copy");
        kvtest::ImageBuffer image;
        CopyToCaret(image, 1, 0, cut, 2, 0);
        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
            Doc().ResetBackup();
            ASSERT_EQ(Doc().PastMemoryTo(image.data, image.size, 0, 0, 0), 1);
        });
        EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
    }
}

// Every measure of a one-staff score deleted under the host's backup of the
// whole document: the copy of the staff re-linked the ties and slurs of its
// notes, and undo must turn them back although the staff that leaves the
// tree has no measure left to do it for.
TEST_F(ReducedTracesTest, DeletingEveryMeasureOfTheOneStaffUndoesWithItsTiesWhole)
{
    Make(1, 2, true);
    CKVMsg* a = score->Note(score->Meas(0, 0), {.x = 0, .y = -16});
    CKVMsg* b = score->Note(score->Meas(0, 0), {.x = 192, .y = -16});
    score->Tie(a, b);
    score->Tie(b, score->Note(score->Meas(0, 1), {.x = 0, .y = -16}));
    score->Settle();
    const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
        HostStep();
        Doc().DeleteMeasOnStaff(0, 1, 0, 0);
    });
    EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
}

// The marks a walk gives the members of groups and chords are stored, so a
// note that a command leaves standing in its measure must lose them there
// and then: a grace group refusing the duplicates of its notes, and a chord
// left with one note made again over its range.
TEST_F(ReducedTracesTest, ANoteACommandLeavesInItsMeasureCarriesNoMemberMark)
{
    RECT none {0, 0, 0, 0};
    const std::vector<std::pair<const char*, std::function<void()>>> commands {
        {"a beam over grace notes with duplicates",
         [&] {
             for (short x : {0, 0, 3, 3, 96, 96})
                 score->Grace(score->Meas(0, 0),
                              {.x = x, .y = static_cast<short>(3 - x / 16), .code = DUR_EIGHTH});
             score->Settle();
             CKVMeas* m = score->Meas(0, 0);
             Doc().AddSelRect(SelRect::kMeas, &none, m, nullptr, Doc().GetBlockByMeas(m));
             const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [this] {
                 Doc().ResetBackup();
                 Doc().SelMeasBackup(1);
                 Doc().BindByBeamGroup(1, 0);
             });
             EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
         }},
        {"a chord of one note made again",
         [&] {
             score->Chord(score->Meas(0, 0), {.x = 64}, {-8});
             score->Settle();
             CKVMeas* m = score->Meas(0, 0);
             // The walk that marks the chord's note as a member.
             m->ResetGetNextMsg(kChordNotesSingly, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
             Doc().AddSelRect(SelRect::kMeas, &none, m, nullptr, Doc().GetBlockByMeas(m));
             const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [this] {
                 Doc().ResetBackup();
                 Doc().SelMeasBackup(1);
                 Doc().MakeChord(1);
             });
             EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
         }},
    };
    for (const auto& [what, run] : commands) {
        SCOPED_TRACE(what);
        Make(1, 3, true);
        run();
    }
}

// Stems set over every page group each triplet under a beam, which finds a
// note and a chord at one place. A chord that holds a key the note does not
// is music of its own and stays, with the tie into it; a chord of the
// note's key alone only doubles the note and goes: the tie into its note
// passes to the note it doubles, so the note before it stays tied.
TEST_F(ReducedTracesTest, ADuplicateChordABeamDropsHandsTheTiesOfItsNotesOn)
{
    struct Row {
        const char* name;
        std::vector<short> chord;
        bool goes;
    };
    const std::vector<Row> rows {
        {"a chord with a key the note lacks", {-16, -24}, false},
        {"a chord of the note's key alone", {-16}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Make(1, 3, true);
        CKVMsg* from = score->Note(score->Meas(0, 0), {.x = 192, .y = -16});
        score->Note(score->Meas(0, 1), {.x = 0, .y = -16, .code = DUR_EIGHTH, .tuplet = 0x0203});
        CKVMsg* chord = score->Chord(score->Meas(0, 1), {.x = 0, .code = DUR_EIGHTH, .tuplet = 0x0203}, row.chord);
        Triplet(score->Meas(0, 1), 32);
        score->Tie(from, chord->GetMsg(0));
        score->Settle();
        Doc().SelectAllPages();
        // The triplets' measure, and the one the tie comes from.
        const kvtest::VoiceOf triplets {false, 0, 1, 1};
        const kvtest::VoiceOf tiedFrom {false, 0, 0, 1};
        const kvtest::Music before {{tiedFrom, kvtest::MusicOfVoice(*score->Meas(0, 0), 1)},
                                    {triplets, kvtest::MusicOfVoice(*score->Meas(0, 1), 1)}};
        const std::vector<std::string> problems =
            kvtest::CheckedStep(Doc(), [this] { Doc().ChangeNoteDirection(1, 2); });
        EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
        const kvtest::Music after {{tiedFrom, kvtest::MusicOfVoice(*Doc().GetMeasure(0, 0, 0), 1)},
                                   {triplets, kvtest::MusicOfVoice(*Doc().GetMeasure(1, 0, 0), 1)}};
        const std::vector<std::string> changes = kvtest::MusicChanges(before, after, row.goes);
        EXPECT_TRUE(changes.empty()) << kvtest::Joined(changes);
        EXPECT_EQ(after.at(triplets).size() + (row.goes ? 1 : 0), before.at(triplets).size());
    }
}

// A symbol put at a new place is timed where it lands, as a reader times
// it: a grace note dropped into a voice that takes no other dropped symbol
// (although that voice is not timed again with the others), a grace note
// that a drop with overwrite moves on to make room in a voice that then
// refuses the dropped half (too full before the caret), a note nudged
// past another at its place (which the voice must now time after that
// one), a chord nudged whose notes' grace flags are not its own (they
// start when the voice times their chord, once all of them stand at their
// new places), quarters joined by a tremolo nudged with it or one of them
// alone (the tremolo's ends go with its notes) or parted by the grace
// notes that a note entered before them places between them, and the
// symbols a column move by position carries: a grace note right of the
// moved note, and a note moved left past one that stayed (which keeps its
// place in the voice's order, and its time). A drop
// or a paste beside quarters joined by a tremolo keeps the tremolo with its
// notes where it moves them on, and takes it whole where it comes between
// them (also with only grace notes, which time no voice again) or takes one.
TEST_F(ReducedTracesTest, ASymbolPutAtANewPlaceIsTimedWhereItLands)
{
    RECT none {0, 0, 0, 0};
    auto selectMeasure = [&](CKVMeas* m) { Doc().AddSelRect(SelRect::kMeas, &none, m, nullptr, Doc().GetBlockByMeas(m)); };
    // A chord of two notes before a note, the chord's grace flag and its
    // second note's as given, nudged with its measure.
    auto nudgeChord = [&](WORD chordFlags, WORD secondFlags) {
        CKVMeas* m = score->Meas(0, 0);
        CKVMsg* chord = score->Chord(m, {.x = 0, .code = DUR_EIGHTH, .flags = chordFlags}, {-8, -16});
        tickmath::ForEachChild(*chord, [&](CKVMsg* note, short i) {
            note->m_wFlag = static_cast<WORD>(MSGFLAG_CHORD_MEMBER | (i == 1 ? secondFlags : 0));
            return false;
        });
        score->Note(m, {.x = 0, .y = 8});
        score->Settle();
        selectMeasure(m);
        return kvtest::CheckedStep(Doc(), [this] { Doc().DetailMsgMove(1, 2); });
    };
    // Quarters at 0, 64, 128 and 192 and a grace note at 100, the note at
    // `from` moved to x `to` with its column, by position.
    auto moveColumn = [&](short from, short to) {
        CKVMeas* m = score->Meas(0, 1);
        CKVMsg* moved = nullptr;
        for (short x : {0, 64, 128, 192}) {
            CKVMsg* note = score->Note(m, {.x = x});
            if (x == from)
                moved = note;
        }
        score->Grace(m, {.x = 100, .code = DUR_EIGHTH});
        score->Settle();
        return kvtest::CheckedStep(Doc(), [&] { Doc().ChangeXByTime(moved, to, 0); });
    };
    // Two quarters joined by a tremolo, nudged with their measure or the
    // second alone: the tremolo's ends go with its notes.
    auto nudgeTremolo = [&](bool secondAlone, int direction) {
        CKVMeas* m = score->Meas(0, 1);
        CKVMsg* first = score->Note(m, {.x = 64, .y = 0});
        CKVMsg* second = score->Note(m, {.x = 128, .y = -8});
        first->BindByTremolo(1);
        score->Settle();
        Doc().UpdateMeasXY(-1);
        RECT r = Around(second);
        if (secondAlone)
            Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
        else
            selectMeasure(m);
        std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] { Doc().DetailMsgMove(1, direction); });
        const short dx = direction == 1 ? -1 : 1;
        CKVMeas* live = score->Meas(0, 1);
        CKVMsg* tremolo = nullptr;
        tickmath::ForEachChild(*live, [&](CKVMsg* msg, short) {
            tremolo = msg->m_byKind == MSG_TREMOLO ? msg : tremolo;
            return false;
        });
        if (!tremolo || tremolo->m_nPosX != (secondAlone ? 64 : 64 + dx) || tremolo->m_nPosX2 != 128 + dx)
            problems.push_back("the tremolo does not join the nudged notes");
        return problems;
    };
    // A drop at `caret` of the fourth measure, whose voice 1 holds quarters
    // at 0, 64, 128 and 192, those at 64 and 128 joined by a tremolo, and
    // `full`, a half and a quarter before them, which fill the measure: the
    // first measure's grace note before a quarter, or its quarter alone;
    // `pasted`, the same music pasted (without overwrite) at the caret.
    // The tremolo goes whole where the drop comes between its notes or
    // takes one, and otherwise stays, its ends with its notes.
    struct TremoloDrop {
        short caret;
        bool overwrite;
        bool grace;
        bool full;
        bool kept;
        bool pasted = false;
    };
    auto dropByATremolo = [&](const TremoloDrop& drop) {
        CKVMeas* source = score->Meas(0, 0);
        if (drop.grace)
            score->Grace(source, {.x = 0, .y = 4, .code = DUR_EIGHTH});
        score->Note(source, {.x = 0, .y = -8});
        CKVMeas* m = score->Meas(0, 3);
        if (drop.full) {
            score->Note(m, {.x = 0, .y = 8, .code = DUR_HALF});
            score->Note(m, {.x = 32, .y = 8});
        }
        for (short x : {0, 64, 128, 192})
            score->Note(m, {.x = x, .y = static_cast<short>(-x / 16)});
        NoteOfVoiceOneAt(*m, 64)->BindByTremolo(1);
        score->Settle();
        kvtest::ImageBuffer image;
        if (drop.pasted)
            CopyToCaret(image, 0, 0, 0, 4, drop.caret);
        else
            selectMeasure(source);
        std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
            Doc().ResetBackup();
            if (drop.pasted) {
                ASSERT_EQ(Doc().PastMemoryTo(image.data, image.size, 0, 0, 0), 1);
                return;
            }
            ASSERT_EQ(Doc().SelRectMouseDrag(0, 0), 1);
            Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
            Doc().JumpToMeas(4);
            Doc().m_nCurStaff = 0;
            Doc().m_nCaretPos = drop.caret;
            ASSERT_EQ(Doc().SelRectMouseDrop(0, drop.overwrite ? 1 : 0, 0), 1);
        });
        int joined = 0;
        int flagged = 0;
        CKVMeas* live = score->Meas(0, 3);
        for (CKVMsg* msg : tickmath::LiveChildren(*live)) {
            if (msg->m_byKind == MSG_TREMOLO) {
                CKVMsg* first = NoteOfVoiceOneAt(*live, msg->m_nPosX);
                CKVMsg* second = NoteOfVoiceOneAt(*live, msg->m_nPosX2);
                joined += first && second && (first->m_wFlag & MSGFLAG_TREMOLO_START) &&
                          (second->m_wFlag & MSGFLAG_TREMOLO_END) &&
                          first->m_nPerformStart + first->GetPlayTime() == second->m_nPerformStart;
            }
            flagged += msg->m_byKind == MSG_NOTE && msg->IsTremoloNote();
        }
        if (joined != (drop.kept ? 1 : 0) || flagged != 2 * joined)
            problems.push_back(std::to_string(joined) + " tremolos join quarters, " + std::to_string(flagged) +
                               " notes flagged");
        return problems;
    };
    // The second measure: voice 1 quarters at 0 and 240 and a half at 480,
    // voice 2 a half, eight 32nds and a quarter. Voice 1 leads the last
    // beat, where its half ends, so voice 2's last quarter gets no slot of
    // the column, and the 32nds' slots reach far right; `narrow`, the layout
    // gives the measure no width, which puts the column's last slot on the
    // bar line.
    auto lastOnsetWithoutSlot = [&](const std::function<void()>& command, bool narrow) {
        CKVMeas* m = score->Meas(0, 1);
        score->Note(m, {.x = 0, .y = -16});
        score->Note(m, {.x = 64, .y = -16});
        score->Note(m, {.x = 128, .y = -16, .code = DUR_HALF});
        score->Note(m, {.x = 0, .y = 8, .code = DUR_HALF, .voice = 2});
        for (short x = 128; x < 192; x += 8)
            score->Note(m, {.x = x, .y = 8, .code = DUR_32ND, .voice = 2});
        score->Note(m, {.x = 192, .y = 8, .voice = 2});
        score->Settle();
        Doc().UpdateMeasXY(-1);
        if (narrow)
            score->Meas(0, 1)->m_nRealWidth = 1;
        return kvtest::CheckedStep(Doc(), command);
    };
    // Each row builds its score, selects, and gives the faults its step
    // leaves.
    const std::vector<std::pair<const char*, std::function<std::vector<std::string>()>>> rows {
        {"a column spaced naturally where a voice's last onset has no slot",
         [&] {
             return lastOnsetWithoutSlot([&] {
                 Doc().ResetBackup();
                 Doc().SetNoteSpace(0, 1, 1, 0, 0, 1);
             }, true);
         }},
        {"a note entered at the caret into a column where a voice's last onset has no slot",
         [&] {
             return lastOnsetWithoutSlot([&] {
                 Doc().JumpToMeas(2);
                 Doc().m_nCaretPos = 0;
                 CKVMsg tmpl(Doc().m_pCurMeas, POINT {0, -24}, MSG_NOTE, 1, DUR_WHOLE, 3, 0, 0, 0, 0, 0);
                 ASSERT_NE(Doc().InsertNoteMsgInCurrentMeas(&tmpl, 0, 1, 0, 0, 1, nullptr), nullptr);
             }, true);
         }},
        {"a grace note dropped alone in its voice",
         [&] {
             score->Grace(score->Meas(0, 0), {.x = 0, .y = -8, .code = DUR_EIGHTH});
             score->Note(score->Meas(0, 0), {.x = 0, .y = 8, .voice = 2});
             score->Settle();
             selectMeasure(score->Meas(0, 0));
             return DragACopyAndDrop(3, 0, 64, 0);
         }},
        {"a grace note moved on for a drop its voice refuses",
         [&] {
             score->Note(score->Meas(0, 0), {.x = 0, .code = DUR_HALF});
             for (short x : {0, 64, 128})
                 score->Note(score->Meas(0, 2), {.x = x});
             score->Grace(score->Meas(0, 2), {.x = 208, .code = DUR_EIGHTH});
             score->Settle();
             selectMeasure(score->Meas(0, 0));
             return DragACopyAndDrop(3, 0, 192, 0);
         }},
        {"a note nudged right past one at its place",
         [&] {
             CKVMeas* m = score->Meas(0, 1);
             CKVMsg* first = score->Note(m, {.x = 96, .y = 0});
             score->Note(m, {.x = 96, .y = -40});
             score->Settle();
             Doc().UpdateMeasXY(-1);
             // A rectangle round the handle of the note timed first alone.
             CKVBlock* block = Doc().GetBlockByMeas(m);
             CRect handle;
             if (!block || first->GetStartTime() != 0 ||
                 !selhit::HandleOnPage(*block, static_cast<int>(1 - block->m_nFirstMeas), 0, *m, *first, handle))
                 return std::vector<std::string> {"the note timed first has no handle"};
             const POINT p = selhit::HitPoint(handle);
             RECT r {p.x - 2, p.y - 4, p.x + 2, p.y + 4};
             Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
             if (Doc().GetSelMsgCount() != 1)
                 return std::vector<std::string> {"the rectangle takes " + std::to_string(Doc().GetSelMsgCount())};
             return kvtest::CheckedStep(Doc(), [this] { Doc().DetailMsgMove(1, 2); });
         }},
        {"a grace chord nudged right", [&] { return nudgeChord(MSGFLAG_GRACE, 0); }},
        {"a chord with a grace note nudged right", [&] { return nudgeChord(0, MSGFLAG_GRACE); }},
        {"quarters joined by a tremolo nudged right with their measure", [&] { return nudgeTremolo(false, 2); }},
        {"the second of quarters joined by a tremolo nudged left alone", [&] { return nudgeTremolo(true, 1); }},
        // The voice placed by time puts grace notes between them.
        {"a note entered by time before quarters joined by a tremolo after grace notes",
         [&] {
             CKVMeas* m = score->Meas(0, 1);
             score->Note(m, {.x = 4, .y = -8});
             for (short x = 5; x < 250; x += 10)
                 score->Grace(m, {.x = x, .y = 4, .code = DUR_EIGHTH});
             CKVMsg* first = score->Note(m, {.x = 252, .y = 0});
             score->Note(m, {.x = 254, .y = -8});
             first->BindByTremolo(1);
             score->Settle();
             return kvtest::CheckedStep(Doc(), [&] {
                 Doc().ResetBackup();
                 m->ObjectBackup(kBackupRecorded, kBackupAlone);
                 kvtest::EnterNote(Doc().IsReqBackup() ? m->GetCurBackupObj() : m, {.start = 480, .y = 8});
             });
         }},
        // The grace notes before the first 16th take nearly the whole
        // width, which leaves the 16ths less than a place each.
        {"16ths joined by tremolos that a column spaced naturally crowds together",
         [&] {
             CKVMeas* m = score->Meas(0, 1);
             for (short i = 0; i < 200; ++i)
                 score->Grace(m, {.x = static_cast<short>(i / 2), .y = 4, .code = DUR_EIGHTH});
             std::vector<CKVMsg*> notes;
             for (short i = 0; i < 16; ++i)
                 notes.push_back(score->Note(
                     m, {.x = static_cast<short>(120 + 8 * i), .y = static_cast<short>(-8 * (i % 4)), .code = DUR_16TH}));
             for (size_t i = 0; i < notes.size(); i += 2)
                 notes[i]->BindByTremolo(3);
             score->Settle();
             Doc().UpdateMeasXY(-1);
             std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
                 Doc().ResetBackup();
                 Doc().SetNoteSpace(0, 1, 1, 0, 0, 1);
             });
             int tremolos = 0;
             tickmath::ForEachChild(*score->Meas(0, 1), [&](CKVMsg* msg, short) {
                 tremolos += msg->m_byKind == MSG_TREMOLO && msg->m_nPosX < msg->m_nPosX2 ? 1 : 0;
                 return false;
             });
             if (tremolos != 8)
                 problems.push_back(std::to_string(tremolos) + " of the 8 tremolos keep their notes apart");
             return problems;
         }},
        // Its quarter refused, the grace note comes alone, and no voice is
        // timed again.
        {"a grace note dropped between quarters joined by a tremolo in a full measure",
         [&] {
             return dropByATremolo({.caret = 96, .overwrite = true, .grace = true, .full = true, .kept = false});
         }},
        {"a grace note and a quarter dropped between quarters joined by a tremolo, without overwrite",
         [&] {
             return dropByATremolo({.caret = 96, .overwrite = false, .grace = true, .full = false, .kept = false});
         }},
        {"a quarter dropped before quarters joined by a tremolo, without overwrite",
         [&] {
             return dropByATremolo({.caret = 0, .overwrite = false, .grace = false, .full = false, .kept = true});
         }},
        {"a grace note and a quarter pasted between quarters joined by a tremolo",
         [&] {
             return dropByATremolo(
                 {.caret = 96, .overwrite = false, .grace = true, .full = false, .kept = false, .pasted = true});
         }},
        {"a quarter pasted before quarters joined by a tremolo",
         [&] {
             return dropByATremolo(
                 {.caret = 0, .overwrite = false, .grace = false, .full = false, .kept = true, .pasted = true});
         }},
        {"a quarter dropped over the quarter before quarters joined by a tremolo",
         [&] {
             return dropByATremolo({.caret = 0, .overwrite = true, .grace = false, .full = false, .kept = true});
         }},
        {"a quarter dropped over the first of quarters joined by a tremolo",
         [&] {
             return dropByATremolo({.caret = 64, .overwrite = true, .grace = false, .full = false, .kept = false});
         }},
        {"a grace note a column move carries right", [&] { return moveColumn(64, 90); }},
        {"a note a column move takes left past another", [&] { return moveColumn(128, 40); }},
    };
    for (const auto& [what, row] : rows) {
        Make(1, 4, true);
        Doc().JumpToPage(0);
        const std::vector<std::string> problems = row();
        EXPECT_TRUE(problems.empty()) << what << kvtest::Joined(problems);
    }
}

// A page that shows the score from its fourth measure on, as page and
// staff deletions undone and redone can leave one: the first measures are
// no place for the cursor. Measures inserted before the cursor's move its
// measure on, and the jump to them finds no block, so the cursor keeps to
// its page and names the measure its block shows there.
TEST_F(ReducedTracesTest, AJumpToAMeasureNoBlockShowsKeepsTheCursorOnItsPage)
{
    Make(1, 9, true);
    ASSERT_EQ(Layout(), (std::vector<std::vector<std::pair<int, int>>> {{{0, 3}, {3, 3}, {6, 3}}}));
    Page(0)->RemoveBlock(0);
    Doc().JumpToMeas(8);
    ExpectWhole("on the last block");
    std::vector<unsigned char> flags {1};
    const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
        Doc().ResetBackup();
        Doc().InsertMeasures(1, 1, 0, 1, flags.data(), 1);
    });
    EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
}

// Pastes, longer values, tuplets, voice merges, grace notes made ordinary
// and grace notes made rests pile a measure's voice past the 32,767 ticks
// that its start times hold: such a command is refused whole, with undo
// recorded or not. Voice 1 of the first measure holds 34 whole notes (32,640
// ticks); each command below would run it past 32,767 (all but the entry to
// a note starting at 33,600 or later, the grace notes, which run voice 3 to
// 38,400, and the 200 dotted grace eighths made rests, 36,000), and must
// leave the score, the undo history and the selection as they were, giving
// its failure value. A measure's record counts its symbols in a byte: with
// the first measure crowded instead (252 grace notes, a group of four
// eighths and the two of voice 2), a drop, a note entered there, any other
// symbol added (a key drawn over it and the next measure too), a curve made
// of a slur there, and every command that dissolves the group (also to make
// quarters or new groups of its notes, or rests of them) are refused the
// same way; a group that stands at its first note only still reaches its
// last, and dissolving or beaming by beats there is refused too. So is a
// note entered by time, at the caret or with the mouse at the height of a
// note of the chord at its spot, beside two grace notes not yet grouped,
// and a rest placed by time with the mouse into a full voice: the chord
// keeps its stems and the grace notes stay apart. A chord's notes take no time of their own: 35 whole
// grace notes made ordinary run the voice past its ticks, though the chord
// beside them becomes a grace chord. A copy, a cut and a drag move of a
// measure of 52 beam groups, whose image would hold their 260 members
// loose, are refused too, and so is every way of taking away a note of a
// group of two notes and six rests beside 250 timed events, which would
// hand the rests and the other note back to the measure. The tie tool from
// a quarter to a whole a semitone above it across the bar line backs up no
// measure, alone or over a selection whose backup left the whole's out.
TEST_F(ReducedTracesTest, ACommandThatWouldRunAVoicePastItsTicksIsRefusedWhole)
{
    // What the first measure holds.
    const auto wholes = [this](CKVMeas& first) {
        Wholes(first, 34);
        for (short x : {0, 128})
            score->Note(&first, {.x = x, .y = 8, .code = DUR_WHOLE, .voice = 2});
    };
    const auto crowded = [this](CKVMeas& first) {
        GracesAndAGroup(first, 252);
        // At two heights, so that a slur joins them.
        for (short x : {0, 128})
            score->Note(&first, {.x = x, .y = static_cast<short>(8 + x / 32), .code = DUR_WHOLE, .voice = 2});
    };
    // The same, its group standing at its first note only, as a group read
    // from a file may: it still reaches the eighth at 224.
    const auto crowdedGroupAtItsStart = [&](CKVMeas& first) {
        crowded(first);
        tickmath::ForEachChild(first, [](CKVMsg* child, short) {
            if (child->m_byKind == MSG_BEAM)
                child->m_nPosX2 = child->m_nPosX;
            return false;
        });
    };
    const auto aroundTheLastEighth = [this] {
        CKVMsg* last = nullptr;
        tickmath::ForEachChild(*score->Meas(0, 0), [&](CKVMsg* child, short) {
            if (child->m_byKind == MSG_BEAM)
                last = tickmath::Members(*child).back();
            return false;
        });
        RECT r = Around(last);
        Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
    };
    const auto dottedGraces = [this](CKVMeas& first) { DottedGraces(first, 200); };
    const auto fullAfterGraces = [this](CKVMeas& first) {
        for (short x : {120, 122})
            score->Grace(&first, {.x = x, .code = DUR_EIGHTH});
        for (short x = 0; x < 256; x += 64)
            score->Note(&first, {.x = x, .y = -16});
    };
    const auto chordAfterGraces = [this](CKVMeas& first) {
        for (short x : {60, 62})
            score->Grace(&first, {.x = x, .code = DUR_EIGHTH});
        score->Note(&first, {.x = 64, .y = -16});
        score->Chord(&first, {.x = 128}, {0, -8});
    };
    // 52 groups of five sixteenths, 26 in each of two voices: 52 symbols of
    // the measure, but 260 once a copy takes the groups' members singly.
    const auto groups = [this](CKVMeas& first) {
        for (BYTE voice : {1, 2}) {
            for (short g = 0; g < 26; ++g) {
                const short x = static_cast<short>(5 * g);
                CKVMsg* group = score->Beam(&first, {.x = x, .code = DUR_16TH, .voice = voice});
                for (short i = 0; i < 5; ++i)
                    score->Note(group, {.x = static_cast<short>(x + i), .y = static_cast<short>(4 * voice),
                                        .code = DUR_16TH, .voice = voice});
                group->m_nPosX2 = static_cast<short>(x + 4);
            }
        }
    };
    struct Row {
        std::string name;
        int refused;
        std::function<void(CKVMeas&)> fill;
        // The host's part, before the command is judged.
        std::function<void()> host;
        std::function<int()> command;
        // What the refusal must leave as it was: a command that backs its
        // measure up before it may refuse leaves a clone in the tree and
        // the open step.
        unsigned compared = kvtest::kEverything;
    };
    kvtest::ImageBuffer image;
    CKVMsg* slur = nullptr;
    CKVMeas* live = nullptr;
    POINT point {0, 0};
    // The marks of chord members, as the first walk that takes notes singly
    // gives them (the builder's chords, as read ones, carry them already).
    const auto markChordNotes = [this] {
        score->Meas(0, 0)->ResetGetNextMsg(kChordNotesSingly, kWalkTreeOrder, kWalkOwnStaff, kWalkKeepAll);
    };
    const auto selectedInAStep = [&] {
        Select(0);
        HostStep();
    };
    // A quarter at the first measure's end, at the height of the whole that
    // opens the second, whose key is then a semitone above the quarter's.
    const auto quarterAtTheEnd = [this](CKVMeas& first) { score->Note(&first, {.x = 192}); };
    const auto semitoneOff = [this] {
        CKVMsg* whole = score->Meas(0, 1)->GetMsg(0);
        ASSERT_EQ(Quarter(0)->m_nPosX, 192);
        ASSERT_EQ(whole->m_byKind, MSG_NOTE);
        whole->SetMidiKey(static_cast<BYTE>(Quarter(0)->GetMidiKey() + 1));
    };
    std::vector<Row> rows {
        {"paste two whole notes", -1, wholes, [&] { CopyToCaret(image, 1, 0, 0, 1, 0); },
         [&] { return static_cast<int>(Doc().PastMemoryTo(image.data, image.size, 0, 0, 0)); }},
        {"dotted whole notes", 0, wholes, [&] { Select(0); },
         [&] { return Doc().ChangeDurationSelNote(1, DUR_WHOLE, 1, 1, 100, 0); }},
        {"voice 2 into voice 1", 0, wholes, [&] { Select(0); },
         [&] {
             Doc().ChangeVoice(2, 1);
             return 0;
         }},
        {"duplets", 0, wholes,
         [&] {
             Select(0);
             Doc().ResetBackup();
             Doc().SelMeasBackup(1);
         },
         [&] {
             Doc().SetTuplet(1, 0x0302, 0, 1);
             return 0;
         }},
        {"a whole note entered at the caret", 0, wholes, [&] { Doc().JumpToMeas(1); },
         [&] {
             CKVMsg model(Doc().m_pCurMeas, POINT {250, 0}, MSG_NOTE, 1, DUR_WHOLE, 1, 0, 0, 0, 0, 0);
             return Doc().InsertNoteMsgInCurrentMeas(&model, 0, 1, 0, 0, 1, nullptr) ? 1 : 0;
         }},
        {"forty whole grace notes of voice 3 made ordinary", 0, wholes,
         [&] {
             for (short i = 0; i < 40; ++i)
                 score->Grace(score->Meas(0, 0), {.x = static_cast<short>(6 * i), .code = DUR_WHOLE, .voice = 3});
             score->Settle();
             Select(0);
             Doc().ResetBackup();
             Doc().SelMeasBackup(1);
         },
         [&] {
             Doc().ChangeToGrace(3);
             return 0;
         }},
        {"a drop over the crowded measure", 0, crowded,
         [&] {
             Doc().ResetBackup();
             Select(1);
             ASSERT_EQ(Doc().SelRectMouseDrag(0, 0), 1);
             Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
             Doc().JumpToMeas(1);
             Doc().m_nCurStaff = 0;
             Doc().m_nCaretPos = 0;
         },
         [&] { return Doc().SelRectMouseDrop(0, 1, 0); }},
        {"a quarter note entered at the caret in the crowded measure", 0, crowded, [&] { Doc().JumpToMeas(1); },
         [&] {
             CKVMsg model(Doc().m_pCurMeas, POINT {250, 0}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
             return Doc().InsertNoteMsgInCurrentMeas(&model, 0, 1, 0, 0, 1, nullptr) ? 1 : 0;
         }},
        {"the beams of the crowded measure dissolved", 0, crowded, [&] { Select(0); },
         [&] {
             Doc().DisAssembleBeam(1);
             return 0;
         }},
        {"the beams dissolved over the last eighth of a crowded group standing at its start", 0,
         crowdedGroupAtItsStart, aroundTheLastEighth,
         [&] {
             Doc().DisAssembleBeam(1);
             return 0;
         }},
        {"the last eighth of a crowded group standing at its start beamed by beats", 0, crowdedGroupAtItsStart,
         aroundTheLastEighth,
         [&] {
             Doc().BindByBeamBeat(1, 0, 0);
             return 0;
         }},
        {"the plain form of the crowded measure", 0, crowded, [&] { Select(0); },
         [&] {
             Doc().ChangeToRaw(1);
             return 0;
         }},
        {"tremolos in the crowded measure", 0, crowded,
         [&] {
             Select(0);
             Doc().m_CtrlTool.m_wActiveVoice = 1;
         },
         [&] {
             Doc().BindByTremolo(1);
             return 0;
         }},
        {"quarters over the crowded measure", 0, crowded, [&] { Select(0); },
         [&] { return Doc().ChangeDurationSelNote(1, DUR_QUARTER, 1, 0, 100, 0); }},
        {"the crowded measure's group beamed again", 0, crowded, [&] { Select(0); },
         [&] {
             Doc().BindByBeamGroup(1, 0);
             return 0;
         }},
        {"the crowded measure beamed again by beats", 0, crowded, [&] { Select(0); },
         [&] {
             Doc().BindByBeamBeat(1, 0, 0);
             return 0;
         }},
        {"a timed event added to the crowded measure", 0, crowded, [] {},
         [&] {
             CKVMsg event;
             event.m_byKind = MSG_TIMED_EVENT;
             return Doc().AddMsg(0, 0, &event);
         }},
        {"a key drawn over the crowded measure and the next", 0, crowded, [this] { HostStep(); },
         [&] {
             CKVMsg key;
             key.m_byKind = MSG_KEYSIGN;
             key.m_wDuration = ACCI_SHARP;
             return Doc().ChangeCustomKeySign(0, 1, 0, key, 0, -1);
         }},
        {"a rest inserted into the crowded measure", 0, crowded, [] {},
         [&] {
             CKVMsg rest(score->Meas(0, 0), POINT {250, 0}, MSG_REST, 0, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
             return Doc().InsertNewMsg(0, 0, &rest) ? 1 : 0;
         }},
        {"a whole rest inserted after 34 wholes", 0, wholes, [this] { HostStep(); },
         [&] { return WholeRestInserted() ? 1 : 0; }},
        {"whole rests added by measure number after 34 wholes", 0, wholes, [this] { HostStep(); },
         [&] {
             Doc().InsertRestToMeas(0, 1, 1);
             return 0;
         }},
        {"a mark for a note of 255 dynamics beside a rest", 0,
         [this](CKVMeas& first) { MarkedNoteAndARest(first, 255); }, [&] { Select(0); },
         [&] {
             Doc().AddNoteMarkOnSelNote(0, 0, MSG_NOTEMARK, 1);
             return 0;
         }},
        {"a curve made of a slur in the crowded measure", 0, crowded,
         [&] {
             // The two wholes of voice 2, slurred.
             std::vector<CKVMsg*> notes;
             kvtest::AppendNotesUnder(*score->Meas(0, 0), notes);
             std::erase_if(notes, [](const CKVMsg* n) { return n->m_byVoice != 2; });
             std::sort(notes.begin(), notes.end(), [](const CKVMsg* a, const CKVMsg* b) { return a->m_nPosX < b->m_nPosX; });
             ASSERT_EQ(notes.size(), 2u);
             ASSERT_EQ(Doc().BindNoteBySlur(notes[0], notes[1], 8, 0, 0, 0), 1);
             tickmath::ForEachChild(*notes[0], [&](CKVMsg* child, short) {
                 slur = child->m_byKind == MSG_SLUR ? child : slur;
                 return false;
             });
             ASSERT_NE(slur, nullptr);
         },
         [&] { return Doc().MakeGraphSlurFromNoteSlur(slur) ? 1 : 0; }},
        {"the crowded measure's notes made rests", 0, crowded, [&] { Select(0); },
         [&] {
             Doc().ChangeSelNoteToRest(1);
             return 0;
         }},
        {"35 whole grace notes made ordinary beside a chord made grace", 0,
         [this](CKVMeas& first) {
             for (short i = 0; i < 35; ++i)
                 score->Grace(&first, {.x = static_cast<short>(6 * i), .code = DUR_WHOLE});
             score->Chord(&first, {.x = 220, .code = DUR_WHOLE}, {0, -8});
         },
         [&] {
             Select(0);
             Doc().ResetBackup();
             Doc().SelMeasBackup(1);
         },
         [&] {
             Doc().ChangeToGrace(1);
             return 0;
         }},
        {"200 dotted grace eighths made rests", 0, dottedGraces, [&] { Select(0); },
         [&] {
             Doc().ChangeSelNoteToRest(1);
             return 0;
         }},
        {"a note entered by time at the height of a note of a chord", 0, chordAfterGraces,
         [&] {
             markChordNotes();
             // The host backs the measure up first.
             Doc().ResetBackup();
             CKVMeas* first = score->Meas(0, 0);
             first->ObjectBackup(kBackupRecorded, kBackupAlone);
             live = Doc().IsReqBackup() ? first->GetCurBackupObj() : first;
         },
         [&] { return kvtest::EnterNote(live, {.start = 480, .y = 0, .code = DUR_EIGHTH}) ? 1 : 0; }},
        {"a note entered at the caret at the height of a note of a chord", 0, chordAfterGraces,
         [&] {
             markChordNotes();
             Doc().JumpToMeas(1);
         },
         [&] {
             CKVMsg model(Doc().m_pCurMeas, POINT {128, 0}, MSG_NOTE, 1, DUR_EIGHTH, 1, 0, 0, 0, 0, 0);
             return Doc().InsertNoteMsgInCurrentMeas(&model, 0, 1, 0, 0, 1, nullptr) ? 1 : 0;
         }},
        {"a note entered with the mouse at the height of a note of a chord", 0, chordAfterGraces,
         [&] {
             markChordNotes();
             point = AtPosition(0, 128, 0);
         },
         [&] {
             return Doc().InsertNewNoteMsg(point, MSG_NOTE, 1, DUR_EIGHTH, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) ? 1
                                                                                                               : 0;
         }},
        {"a rest placed by time with the mouse into a full voice", 0, fullAfterGraces,
         [&] { point = AtPosition(0, 40, 0); },
         [&] {
             return Doc().InsertNewNoteMsg(point, MSG_REST, 0, DUR_EIGHTH, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0) ? 1
                                                                                                               : 0;
         },
         kvtest::kScoreContent | kvtest::kModifiedFlag | kvtest::kSelectionRecords},
        // The backup before the refusal hands the selected measure's record
        // on to the clone in its place; it still selects that measure.
        {"a rest placed by time with the mouse into a full voice, its measure selected", 0, fullAfterGraces,
         [&] {
             Select(0);
             point = AtPosition(0, 40, 0);
         },
         [&] {
             return Doc().InsertNewNoteMsg(point, MSG_REST, 0, DUR_EIGHTH, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0) ? 1
                                                                                                               : 0;
         },
         kvtest::kScoreContent | kvtest::kModifiedFlag | kvtest::kSelectionPlaces},
        // An image measure that its record cannot count is never made, and
        // nothing is taken away for it.
        {"the measure of 260 grouped notes dragged away", 0, groups,
         [&] {
             Select(0);
             Doc().ResetBackup();
         },
         [&] { return Doc().SelRectMouseDrag(0, 1); }},
        {"the measure of 260 grouped notes cut", -1, groups, [&] { Select(0); },
         [&] { return static_cast<int>(Doc().CopyDataToMem(image.data, 0, 1)); }},
        {"the measure of 260 grouped notes copied", -1, groups, [&] { Select(0); },
         [&] { return static_cast<int>(Doc().CopyDataToMem(image.data, 0, 0)); }},
        // A note whose record counts 255 symbols takes no tie or slur, at
        // either end, by any command.
        {"a tie from a full note", 0, Marked(0, 255), [&] { HostStep(); },
         [&] { return Doc().BindNoteByTie(Quarter(0), Quarter(1), 8, 0, 14, 1, 0, 0); }},
        {"a tie to a full note", 0, Marked(192, 255), [&] { HostStep(); },
         [&] { return Doc().BindNoteByTie(Quarter(0), Quarter(1), 8, 0, 14, 1, 0, 0); }},
        {"a slur from a full note", 0, Marked(0, 255), [&] { HostStep(); },
         [&] { return Doc().BindNoteBySlur(Quarter(0), Quarter(1), 8, 0, 0, 0); }},
        {"a slur to a full note", 0, Marked(192, 255), [&] { HostStep(); },
         [&] { return Doc().BindNoteBySlur(Quarter(0), Quarter(1), 8, 0, 0, 0); }},
        {"a chord's first note deleted, its lyric for a full note", 0, LyricOverMarks(255), [&] { HostStep(); },
         [&] {
             DeleteTheLyricsNote();
             return 0;
         }},
        {"the tie tool across the bar line from a full note", 0, Marked(192, 255), [] {},
         [&] { return Doc().BindByTieInTool(Quarter(1), 8, 0, 0, 0, 0); }},
        // The tie rule asks for one key across the bar line: the tool passes
        // over a partner a semitone off before it backs a measure up.
        {"the tie tool across the bar line to a note a semitone off", 0, quarterAtTheEnd, semitoneOff,
         [&] { return Doc().BindByTieInTool(Quarter(0), 8, 0, 0, 0, 0); }},
        {"the tie tool over a selection to a note a semitone off beyond it", 0, quarterAtTheEnd,
         [&] {
             semitoneOff();
             Select(0);
             Doc().ResetBackup();
             Doc().SelMeasBackup(1);
         },
         [&] { return Doc().BindByTie1(1, 8, 0, 0, 0); }},
        {"ties over a selection with a full note", 0, Marked(0, 255), selectedInAStep,
         [&] { return Doc().BindByTie(1, 8, 0, 14, 0); }},
        {"slurs over a selection with a full note", 1, Marked(192, 255), selectedInAStep,
         [&] { return Doc().BindBySlur(1, 8, 0, 14, 0); }},
        {"duplets over a selection with a full note", 0, Marked(192, 255), selectedInAStep,
         [&] {
             Doc().SetTuplet(1, 0x0302, 0, 1);
             return 0;
         }},
        {"automatic ties over a group with a full end", 0, Marked(0, 255, true), [] {},
         [&] {
             Doc().AutoTieSlur(8, 0, 14, 0);
             return 0;
         }},
        // Beside 248 timed events the second range would crowd the measure
        // even before the first: nothing is made, and no tremolo goes.
        {"notes made chords over a rectangle and their measure beside a tremolo and 248 events", 0,
         [this](CKVMeas& first) { EventsATremoloAndEighths(first, 248); }, [this] { SelectTheEndAndItsMeasure(); },
         [&] {
             Doc().MakeChord(1);
             return 0;
         }},
    };
    // A group of two notes and six rests, broken by taking one of its notes
    // away, gives the rests and the other note back to a measure of 250
    // timed events: 257 symbols. Every way of taking the note is refused.
    CKVMsg* target = nullptr;
    for (const GroupBreak& broken : GroupBreaks(250, target, image)) {
        for (const Way& way : broken.ways)
            rows.push_back({broken.prefix + way.name, way.refused, broken.fill, way.host, way.command});
    }
    // A delete over any kind of selection record that would hand a group's
    // rests back to a measure of 249 timed events.
    for (const SelectionDelete& del : SelectionDeletes(249, image)) {
        if (del.crowds)
            rows.push_back({del.name, del.refused, del.fill, del.host, del.command});
    }
    for (const BOOL recording : {1, 0}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (recording ? ", recording" : ", not recording"));
            Make(1, 9, true);
            Doc().m_bBackupRecord = recording;
            row.fill(*score->Meas(0, 0));
            for (short x : {0, 128})
                score->Note(score->Meas(0, 1), {.x = x, .code = DUR_WHOLE});
            score->Settle();
            Doc().UpdateMeasXY(-1);
            ExpectWhole("as built");
            row.host();
            int result = 0;
            const std::vector<std::string> changes =
                kvtest::QueryChanges(Doc(), [&] { result = row.command(); }, row.compared);
            EXPECT_EQ(result, row.refused);
            EXPECT_TRUE(changes.empty()) << kvtest::Joined(changes);
            ExpectWhole("after the command");
        }
    }
}

// A paste without automatic beams breaks the groups of the voice it goes
// into from the caret on, and their members stand in the measure again: the
// first measure holds grace notes and a group of four eighths, and four
// eighths copied from the second are pasted into it. Up to 255 symbols the
// paste is done; past them it is refused whole, as if it had never been
// asked for, whether undo is recorded or not. A paste over a selection is
// judged on the measure as the selection's delete leaves it: deleting the
// first note of a group of two eighths and six rests hands the rests back
// to a measure of 247 timed events, so the paste at 250 is refused before
// the note goes; deleting 252 grace eighths selected whole leaves room for
// the paste at the measure's start.
TEST_F(ReducedTracesTest, APasteWithoutBeamsCountsTheMembersOfTheGroupsItBreaks)
{
    const auto graces = [this](short count) {
        return [this, count] {
            for (short i = 0; i < count; ++i)
                score->Grace(score->Meas(0, 0), {.x = i, .code = DUR_EIGHTH});
        };
    };
    CKVMsg* firstOfGroup = nullptr;
    const auto eventsAndRests = [&](short events) {
        return [&, events] { firstOfGroup = EventsAndAGroup(*score->Meas(0, 0), events, "nnrrrrrr").front(); };
    };
    struct Row {
        const char* name;
        std::function<void()> fill;
        // What is selected when the paste comes, after the copy.
        std::function<void()> select;
        short caret;
        // The paste's result, and the symbols of the first measure after it.
        int result;
        int symbols;
    };
    const auto nothing = [] {};
    const auto measure = [this] { Select(0); };
    const auto selectFirstOfGroup = [&] {
        RECT around = Around(firstOfGroup);
        Doc().AddSelRect(SelRect::kRect, &around, nullptr, nullptr, nullptr);
    };
    const auto groupedGraces = [this](short count) { return [this, count] { GracesAndAGroup(*score->Meas(0, 0), count); }; };
    const std::vector<Row> rows {
        {"246 grace notes", groupedGraces(246), nothing, 0, 1, 254},
        {"247 grace notes", groupedGraces(247), nothing, 0, 1, 255},
        {"248 grace notes", groupedGraces(248), nothing, 0, -1, 249},
        {"248 grace notes, caret 1", groupedGraces(248), nothing, 1, -1, 249},
        {"248 grace notes, caret 2", groupedGraces(248), nothing, 2, -1, 249},
        {"250 grace notes", groupedGraces(250), nothing, 0, -1, 251},
        {"250 grace notes, caret 2", groupedGraces(250), nothing, 2, -1, 251},
        {"the first note of a group of rests selected", eventsAndRests(247), selectFirstOfGroup, 250, -1, 248},
        {"the first note of a group of rests selected, 244 events", eventsAndRests(244), selectFirstOfGroup, 250, 1, 255},
        {"252 grace notes selected whole", graces(252), measure, 0, 1, 4},
        {"240 grace notes selected whole", graces(240), measure, 0, 1, 4},
    };
    for (const BOOL recording : {1, 0}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (recording ? ", recording" : ", not recording"));
            Make(1, 9, true);
            Doc().m_bBackupRecord = recording;
            row.fill();
            for (short x = 0; x < 128; x += 32)
                score->Note(score->Meas(0, 1), {.x = x, .code = DUR_EIGHTH});
            score->Settle();
            Doc().UpdateMeasXY(-1);
            kvtest::ImageBuffer image;
            CopyToCaret(image, 1, 1, 0, 1, row.caret);
            // Selecting moves the cursor; the host puts it back.
            row.select();
            Doc().JumpToMeas(1);
            Doc().m_nCurStaff = 0;
            Doc().m_nCaretPos = row.caret;
            int result = 0;
            const std::vector<std::string> changes = kvtest::QueryChanges(
                Doc(), [&] { result = Doc().PastMemoryTo(image.data, image.size, 1, 0, 0); });
            EXPECT_EQ(result, row.result);
            EXPECT_EQ(changes.empty(), row.result < 0) << kvtest::Joined(changes);
            EXPECT_EQ(score->Meas(0, 0)->GetMsgNum(), row.symbols);
            ExpectWhole("after the paste");
            const std::vector<std::string> reload = kvtest::ReloadProblems(Doc());
            EXPECT_TRUE(reload.empty()) << kvtest::Joined(reload);
        }
    }
}

// The limits themselves still pass: a note that ends its voice at 32,760
// ticks is entered, a chord that takes the members of the group it breaks
// is made, commands that would break groups whose members the measure
// could not hold loose leave those groups be and do the rest, and notes
// made rests that keep the measure and its voice within their limits are
// made, and a note of a group of two notes and six rests beside 200 timed
// events is taken away every way a note can be. The first measure holds 34
// wholes, or 251 timed events, a group of three quarters (which automatic
// beams do not group again) and two wholes of voice 2, or 200 grace eighths
// and a group of four eighths, or 100 dotted grace eighths. A drop without
// overwrite takes nothing away: one that breaks a triplet's group beside an
// eighth at the height of its first note keeps that eighth, which beaming
// the triplet again meets as well and takes into the group.
TEST_F(ReducedTracesTest, ACommandRightAtALimitIsStillDone)
{
    const auto wholes = [this](CKVMeas& first) { Wholes(first, 34); };
    const auto wholes33 = [this](CKVMeas& first) { Wholes(first, 33); };
    const auto crowded = [this](CKVMeas& first) {
        for (short i = 0; i < 251; ++i)
            score->Symbol(&first, MSG_TIMED_EVENT, i);
        CKVMsg* group = score->Beam(&first, {.x = 64});
        for (short x = 64; x < 256; x += 64)
            score->Note(group, {.x = x});
        group->m_nPosX2 = 192;
        for (short x : {0, 128})
            score->Note(&first, {.x = x, .y = 8, .code = DUR_WHOLE, .voice = 2});
    };
    const auto graces = [this](CKVMeas& first) { GracesAndAGroup(first, 200); };
    const auto dottedGraces = [this](CKVMeas& first) { DottedGraces(first, 100); };
    struct Row {
        std::string name;
        std::function<void(CKVMeas&)> fill;
        std::function<void()> command;
        // The symbols the first measure then holds, its groups and the
        // ticks of its voice 1 (-1: not asked).
        int symbols;
        int groups;
        int ticks;
    };
    const auto tie = [&](int toggle) {
        HostStep();
        ASSERT_EQ(Doc().BindNoteByTie(Quarter(0), Quarter(1), 8, 0, 14, 1, toggle, 0), 1);
    };
    const auto slur = [&] {
        HostStep();
        ASSERT_EQ(Doc().BindNoteBySlur(Quarter(0), Quarter(1), 8, 0, 0, 0), 1);
    };
    auto caretEntry = [this](BYTE code) {
        Doc().JumpToMeas(1);
        CKVMsg model(Doc().m_pCurMeas, POINT {250, 0}, MSG_NOTE, 1, code, 1, 0, 0, 0, 0, 0);
        ASSERT_NE(Doc().InsertNoteMsgInCurrentMeas(&model, 0, 1, 0, 0, 1, nullptr), nullptr);
    };
    std::vector<Row> rows {
        {"an eighth entered at the caret after 34 wholes", wholes, [&] { caretEntry(DUR_EIGHTH); }, 35, 0, 32760},
        {"a quarter entered at the caret with automatic beams beside the group", crowded,
         [&] { caretEntry(DUR_QUARTER); }, 255, 1, -1},
        {"the group's notes made one chord in the crowded measure", crowded,
         [&] {
             Select(0);
             Doc().ResetBackup();
             Doc().SelMeasBackup(1);
             Doc().MakeChord(1);
         },
         254, 0, -1},
        {"the staff split below the crowded measure", crowded,
         [&] {
             Doc().ResetBackup();
             Doc().ObjectBackup(1);
             Doc().SplitStaff(0, 0, 60, 1, 0, 1, 0, nullptr);
         },
         254, 1, -1},
        {"200 grace eighths and a group of four made rests", graces,
         [&] {
             Select(0);
             Doc().ChangeSelNoteToRest(1);
         },
         204, 0, 24480},
        {"100 dotted grace eighths made rests", dottedGraces,
         [&] {
             Select(0);
             Doc().ChangeSelNoteToRest(1);
         },
         100, 0, 18000},
        // Four quarters beside 250 timed events: the measure has room for
        // the tremolo of the first two, and the last two are passed over.
        {"tremolos over four quarters with room for one",
         [this](CKVMeas& first) {
             for (short i = 0; i < 250; ++i)
                 score->Symbol(&first, MSG_TIMED_EVENT, static_cast<short>(i / 4));
             for (short x = 0; x < 256; x += 64)
                 score->Note(&first, {.x = x});
         },
         [&] {
             Select(0);
             Doc().m_CtrlTool.m_wActiveVoice = 1;
             Doc().BindByTremolo(1);
             for (short x = 0; x < 256; x += 64)
                 EXPECT_EQ(NoteOfVoiceOneAt(*score->Meas(0, 0), x)->IsTremoloNote() != 0, x < 128)
                     << "the quarter at " << x;
         },
         255, 0, -1},
        // The tie or slur a command replaces frees a place first.
        {"a tie to a note of 254 symbols", Marked(192, 254), [&] { tie(kTieAlways); }, 2, 0, -1},
        {"a tie that replaces the tie of a full note", Marked(0, 254, false, MSG_TIE), [&] { tie(kTieAlways); }, 2,
         0, -1},
        {"a slur from a note of 254 symbols", Marked(0, 254), slur, 2, 0, -1},
        {"a slur that replaces the slur of a full note", Marked(192, 254, false, MSG_SLUR), slur, 2, 0, -1},
        {"a chord's first note deleted, its lyric for a note of 254 symbols", LyricOverMarks(254),
         [&] {
             HostStep();
             DeleteTheLyricsNote();
         },
         1, 0, -1},
        {"duplets over a selection with a note of 254 symbols", Marked(192, 254),
         [&] {
             Select(0);
             HostStep();
             Doc().SetTuplet(1, 0x0302, 0, 1);
             EXPECT_EQ(Quarter(1)->GetMsgNum(), 255) << "the duplet";
         },
         2, 0, -1},
        {"the triplets of a voice made again beside a full note of their word",
         [this](CKVMeas& first) {
             for (short x : {0, 64, 128}) {
                 CKVMsg* note = score->Note(&first, {.x = x, .code = DUR_EIGHTH, .tuplet = 0x0203});
                 for (short i = 0; x == 0 && i < 255; ++i)
                     score->Symbol(note, MSG_NOTEMARK, i);
             }
         },
         [&] {
             HostStep();
             score->Meas(0, 0)->MakeTupletMsg(1, kStemDefault, 0);
             EXPECT_EQ(Quarter(0)->GetMsgNum(), 255) << "the full note";
         },
         3, 0, -1},
        {"the tie tool from a note of 254 symbols", Marked(0, 254),
         [&] { ASSERT_EQ(Doc().BindByTieInTool(Quarter(0), 8, 0, 0, 0, 0), 1); }, 2, 0, -1},
        {"automatic ties over a group with an end of 254 symbols", Marked(192, 254, true),
         [&] {
             Doc().AutoTieSlur(8, 0, 14, 0);
             EXPECT_EQ(Quarter(0)->GetMsg(0)->GetMsgNum(), 1) << "the tie";
         },
         1, 1, -1},
        {"a quarter moved into a triplet's group beside an eighth at its first note",
         [this](CKVMeas& first) {
             CKVMsg* group = score->Beam(&first, {.code = DUR_EIGHTH});
             Triplet(group, 0);
             group->m_nPosX2 = 64;
             score->Note(&first, {.y = -16, .code = DUR_EIGHTH});
             score->Note(score->Meas(0, 1), {});
         },
         [&] {
             Select(1);
             ASSERT_EQ(Doc().SelRectMouseDrag(0, 1), 1);
             Doc().JumpToMeas(1);
             Doc().m_nCaretPos = 64;
             ASSERT_EQ(Doc().SelRectMouseDrop(0, 0, 0), 1);
         },
         3, 1, 600},
        {"a whole rest inserted after 33 wholes", wholes33,
         [&] {
             HostStep();
             ASSERT_TRUE(WholeRestInserted());
         },
         34, 0, 32640},
        {"whole rests added by measure number after 33 wholes", wholes33,
         [&] {
             HostStep();
             Doc().InsertRestToMeas(0, 1, 1);
         },
         34, 0, 32640},
        {"a mark for a note of 254 dynamics beside a rest",
         [this](CKVMeas& first) { MarkedNoteAndARest(first, 254); },
         [&] {
             Select(0);
             Doc().AddNoteMarkOnSelNote(0, 0, MSG_NOTEMARK, 1);
             EXPECT_EQ(score->Meas(0, 0)->GetMsg(0)->GetMsgNum(), 255);
         },
         2, 0, -1},
        // A full note is passed over as it stands, its marks where they are.
        {"a mark beside a note of 255 marks", Marked(0, 255),
         [&] {
             const auto places = [this] {
                 std::vector<std::pair<short, short>> at;
                 tickmath::ForEachChild(*Quarter(0), [&](CKVMsg* mark, short) {
                     at.emplace_back(mark->m_nPosX, mark->m_nPosY);
                     return false;
                 });
                 return at;
             };
             const std::vector<std::pair<short, short>> before = places();
             Select(0);
             Doc().AddNoteMarkOnSelNote(0, 0, MSG_NOTEMARK, 1);
             EXPECT_EQ(Quarter(1)->GetMsgNum(), 1) << "the mark";
             EXPECT_EQ(places(), before) << "the full note's marks";
         },
         2, 0, -1},
        // The mark a full note carries is taken away again.
        {"a mark taken off a note of 254 dynamics and the mark beside a rest",
         [this](CKVMeas& first) {
             score->Symbol(MarkedNoteAndARest(first, 254), MSG_NOTEMARK, 0)->m_wHeadType = 1;
         },
         [&] {
             Select(0);
             Doc().AddNoteMarkOnSelNote(0, 0, MSG_NOTEMARK, 1);
             EXPECT_EQ(score->Meas(0, 0)->GetMsg(0)->GetMsgNum(), 254);
         },
         2, 0, -1},
    };
    // A note of a group of two notes and six rests taken away beside 200
    // timed events: the measure takes back the rests and the other note.
    kvtest::ImageBuffer image;
    CKVMsg* target = nullptr;
    for (const GroupBreak& broken : GroupBreaks(200, target, image)) {
        for (const Way& way : broken.ways) {
            rows.push_back({broken.prefix + way.name, broken.fill,
                            [way] {
                                way.host();
                                const int result = way.command();
                                EXPECT_TRUE(result != way.refused && result != 0) << result;
                            },
                            207, 0, -1});
        }
    }
    // The tuplets of a voice made again, or a range made tuplets, beside a
    // full eighth of their word: its run keeps its place and gets no
    // tuplet, and every other run stays one tuplet and one group.
    struct TupletWay {
        std::string name;
        std::function<void(int count)> make;
        int run;
        bool beams;
        // Rows beside a grace eighth only.
        bool gracesOnly = false;
    };
    const auto range = [this](void (CKVMeas::*make)(BYTE, short, short)) {
        return [this, make](int) {
            HostStep();
            (score->Meas(0, 0)->*make)(1, 0, 256);
        };
    };
    const std::vector<TupletWay> tupletWays {
        {"made again",
         [this](int) {
             HostStep();
             score->Meas(0, 0)->MakeTupletMsg(1, kStemDefault, 0);
         },
         3, false},
        {"made again with automatic beams",
         [this](int) {
             HostStep();
             score->Meas(0, 0)->MakeTupletMsg(1, kStemDefault, 1);
         },
         3, true},
        {"made again through the selection",
         [this](int) {
             Select(0);
             Doc().ResetBackup();
             Doc().SelMeasBackup(1);
             Doc().SelMeasTuplet(1);
         },
         3, true},
        {"of a range", range(&CKVMeas::MakeRangeTupletMsg), 3, true},
        {"of an imported range", range(&CKVMeas::EncMakeRangeTupletMsg), 3, true},
        {"of a range by the menu", range(&CKVMeas::MakeRangeTupletMsgByMenu), 0, true},
        {"made again by beams by beats",
         [this](int) {
             Select(0);
             HostStep();
             Doc().BindByBeamBeat(1, kStemOfVoice, 0);
         },
         3, true, true},
        {"of a selection by the menu",
         [this](int) {
             Select(0);
             HostStep();
             Doc().SetTuplet(1, 0x0203, 0, 1);
         },
         0, true, true},
        {"of a range while importing",
         [this](int) {
             HostStep();
             bImportConverting = 1;
             score->Meas(0, 0)->EncMakeRangeTupletMsg(1, 0, 256);
             bImportConverting = 0;
         },
         0, true, true},
    };
    for (const TupletWay& way : tupletWays) {
        // A grace eighth of the word before the second eighth or the fourth:
        // the eighths keep the runs they have without it. Beside a full
        // eighth one run of all six holds no tuplet, grace eighth or not.
        const int runOfSix = way.run ? way.run : 6;
        const int groupsOfSix = way.beams ? (6 + runOfSix - 1) / runOfSix : 0;
        for (const int grace : {1, 3}) {
            for (const int full : {-1, 5}) {
                if (full >= 0 && way.run == 0)
                    continue;
                rows.push_back({"the tuplets " + way.name + " over 6 eighths, a grace eighth before eighth " +
                                    std::to_string(grace) + ", full " + std::to_string(full),
                                EighthsOfOneWord(6, full, grace),
                                [=, this] {
                                    way.make(6);
                                    ExpectTupletRuns(*score->Meas(0, 0), 6, full, runOfSix, grace);
                                },
                                way.beams ? groupsOfSix + 1 : 7, groupsOfSix, -1});
            }
        }
        if (way.gracesOnly)
            continue;
        const bool made = way.name.starts_with("made");
        for (const int count : {6, 9}) {
            for (int full = -1; full < 6; ++full) {
                if (!made && (count == 9 || (full != -1 && full % 2 == 0)))
                    continue;
                const int run = way.run ? way.run : count;
                const int groups = way.beams ? (count + run - 1) / run : 0;
                rows.push_back({"the tuplets " + way.name + " over " + std::to_string(count) + " eighths, full " +
                                    std::to_string(full),
                                EighthsOfOneWord(count, full),
                                [=, this] {
                                    way.make(count);
                                    ExpectTupletRuns(*score->Meas(0, 0), count, full, run);
                                },
                                way.beams ? groups : count, groups, -1});
            }
        }
    }
    // Notes made one chord over a rectangle around two quarters and over
    // their measure, beside a group of voice 1 laid out nnrrrrrr: the
    // measure's range meets the chord the rectangle made and breaks it
    // again. Beside 249 timed events that range would crowd the measure and
    // is passed over; beside 240 both are made.
    for (const short events : {240, 249}) {
        rows.push_back(
            {"notes made chords over a rectangle and their measure beside " + std::to_string(events) + " events",
             [this, events](CKVMeas& first) {
                 EventsAndAGroupFromTheStart(first, events, 8, 16);
                 for (short x : {200, 220})
                     score->Note(&first, {.x = x, .y = static_cast<short>(-8 - (x - 200) / 20 * 8)});
             },
             [this] {
                 SelectTheEndAndItsMeasure();
                 Doc().MakeChord(1);
             },
             events == 249 ? 251 : 247, events == 249 ? 1 : 0, -1});
    }
    // The same beside a tremolo of two quarters and eighths under the
    // rectangle. Where the measure's range is made, the tremolo goes before
    // its notes join the chord, and the symbol it frees makes room (246
    // events); where that range is passed over (247), it keeps the tremolo
    // of its quarters.
    for (const short events : {240, 246, 247}) {
        const bool passed = events == 247;
        rows.push_back({"notes made chords over a rectangle and their measure beside a tremolo and " +
                            std::to_string(events) + " events",
                        [this, events](CKVMeas& first) { EventsATremoloAndEighths(first, events); },
                        [this, passed] {
                            SelectTheEndAndItsMeasure();
                            Doc().MakeChord(1);
                            ExpectTheTremolo(passed);
                        },
                        passed ? 252 : events + 9, passed ? 1 : 0, -1});
    }
    // A paste makes the tuplets of the measure it lands in again, beside a
    // grace eighth of their word too.
    for (const auto& [full, grace] : std::vector<std::pair<int, int>> {{-1, -1}, {0, -1}, {-1, 1}, {-1, 3}}) {
        rows.push_back({"six eighths of one word pasted, full " + std::to_string(full) +
                            ", a grace eighth before " + std::to_string(grace),
                        EighthsOfOneWord(6, full, grace),
                        [=, this, &image] {
                            CopyToCaret(image, 0, 1, 0, 2, 0);
                            ASSERT_EQ(Doc().PastMemoryTo(image.data, image.size, 1, 0, 0), 1);
                            ExpectTupletRuns(*score->Meas(0, 1), 6, full, 3, grace);
                        },
                        grace >= 0 ? 7 : 6, 0, -1});
    }
    // The same deletes where they fit: a staff's delete tidies no group.
    for (const short events : {240, 249}) {
        for (const SelectionDelete& del : SelectionDeletes(events, image)) {
            if (del.crowds)
                continue;
            rows.push_back({del.name, del.fill,
                            [del] {
                                del.host();
                                const int result = del.command();
                                EXPECT_TRUE(result != del.refused && result != 0) << result;
                            },
                            del.symbols, del.groups, -1});
        }
    }
    for (const BOOL recording : {1, 0}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (recording ? ", recording" : ", not recording"));
            Make(1, 9, true);
            Doc().m_bBackupRecord = recording;
            row.fill(*score->Meas(0, 0));
            score->Settle();
            Doc().UpdateMeasXY(-1);
            const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), row.command);
            EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
            CKVMeas* first = score->Meas(0, 0);
            EXPECT_EQ(first->GetMsgNum(), row.symbols);
            int groups = 0;
            for (short i = 0; i < first->GetMsgNum(); ++i)
                groups += first->GetMsg(i)->m_byKind == MSG_BEAM ? 1 : 0;
            EXPECT_EQ(groups, row.groups);
            if (row.ticks >= 0) {
                EXPECT_EQ(first->GetCurWholeCount(1, -1), row.ticks);
            }
        }
    }
}

} // namespace

// A rectangle over the measures of a block on two staves and one of those
// measures selected as well: the host's backup of the selection meets that
// measure twice. A second copy would re-link the tie from its last note
// into the next measure once more, a link undo may fail to take back; the
// step holds the measure once, and a chord made there and undone leaves the
// tie naming its own two notes.
TEST_F(ReducedTracesTest, AMeasureTwoRecordsSelectIsBackedUpOnceAndKeepsItsTieThroughAChordUndone)
{
    Make(2, 9, true);
    CKVMsg* tied = nullptr;
    for (int staff = 0; staff < 2; ++staff) {
        for (int meas = 0; meas < 4; ++meas) {
            CKVMeas* m = score->Meas(staff, meas);
            score->Note(m, {.x = 0, .y = -8});
            score->Note(m, {.x = 64, .y = -16});
            CKVMsg* last = score->Note(m, {.x = 128, .y = -12});
            if (staff == 1 && meas == 2)
                tied = last;
            else if (tied && staff == 1 && meas == 3)
                score->Tie(tied, m->GetMsg(0));
        }
    }
    score->Settle();
    Doc().UpdateMeasXY(-1);
    ExpectWhole("as built");

    // The rectangle spans the block's first three measures on both staves.
    CKVBlock* block = Block(0, 0);
    ASSERT_GE(block->m_nMeasCount, 3);
    ASSERT_GE(block->m_arrMeasX.GetSize(), 4);
    ASSERT_GE(block->m_arrStaffY.GetSize(), 2);
    const LONG left = block->m_rcBlock.left;
    const LONG top = block->m_rcBlock.top;
    RECT r {left + static_cast<short>(block->m_arrMeasX[0]), top + static_cast<short>(block->m_arrStaffY[0]) - 70,
            left + static_cast<short>(block->m_arrMeasX[3]), top + static_cast<short>(block->m_arrStaffY[1]) + 30};
    Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
    RECT none {0, 0, 0, 0};
    Doc().AddSelRect(SelRect::kMeas, &none, score->Meas(1, 2), nullptr, block);
    ASSERT_EQ(Doc().m_pSelRectArray->GetSize(), 2);

    Doc().ResetBackup();
    const int before = Doc().m_arrSlurBackup.GetSize();
    Doc().SelMeasBackup(1);
    EXPECT_EQ(Doc().m_arrSlurBackup.GetSize(), before + 1);

    const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
        Doc().ResetBackup();
        Doc().SelMeasBackup(1);
        Doc().MakeChord(1);
    });
    EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
}
