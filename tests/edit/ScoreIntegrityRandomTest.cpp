// Random runs of the structure, editing and clipboard commands, with undo and
// redo between them, checking after every step that the score is whole: the
// cursor and the selection records name objects of the tree, every tie and slur
// is held by both its notes, no voice runs past its ticks, and every command
// undoes and redoes to the bytes around it (support/ScoreIntegrity.h). The
// commands: measures, staves and pages inserted and deleted, measures deleted
// on one staff, staves moved, split by key or by voice and retyped and back,
// re-flows and block counts, ossias made and removed with their staves and
// measures, staves hidden and shown; clef changes put into the middle, the
// start or the header of a measure, a measure's clef changed, the clef in
// force brought up to date, clef changes taken away; keys drawn by the user
// and taken away; rests compressed into multi-measure rests and expanded
// again; start and end bar lines, endings, measure widths and even spreads;
// columns moved by place and by time; notes entered by time and with the
// mouse, chords, ties, slurs (now and then a slur over tied notes or a tie
// over slurred ones), ties and slurs deleted, one note of a chord deleted,
// beams made and dissolved, tremolos over a measure, a rectangle of a
// voice's notes or the selection, grace notes, plain form, voices,
// respelling, automatic ties, nudges left and right, up and back down, a
// note dragged a step up or down and back, moves by an interval, key
// changes with and without transposing, colour, rests, durations, note
// size, stems, rest types, marks, slur directions and deletion over the
// selection; copy, cut and paste, drag and drop (now and then dropped into
// one voice), with automatic beams or without; now and then a line drawn
// into a measure with the drag template, or moved whole into another (with
// Alt now and then, which copies it). Selections of
// every record kind come and go between the commands, now and then with every
// page selected, and the runs are made with undo recording on and off, on
// scores of one to four staves and five to twelve measures, and on one staff of
// thirty. Every so many steps the document's read-only queries are asked, each
// of which must leave the score, its undo history and the selection as they
// were.
//
// A command refuses whole: one whose result says it refused (a paste or drop
// that returns 0 or less, a drag that makes no image, an entry that makes no
// note, a rest by measure number that adds none, a duration, deletion (at the
// caret too), nudge, tie, slur, drawn key or measure insertion that returns
// 0, a line drop that adds no line) must leave the document as it was, but
// for what its own steps do before they may refuse. A cut's image carries
// all the notes and rests the cut takes away, and the cut takes away every
// note its image carries (the rests a measure keeps may stay). A drag move
// keeps the notes and rests it moves: its image carries all it takes away and
// the move all the notes its image carries, a refused drop leaves
// none of them out of the score, and a drop without overwrite whose image
// lands whole puts all of them in (notes dropped onto a drum staff from
// another staff with the keys the kit gives their places).
//
// KV_INTEGRITY_STEPS sets the steps of each run (1,600 by default), and
// KV_INTEGRITY_SEEDS, KV_INTEGRITY_SHAPE and KV_INTEGRITY_RECORDING pick other
// runs than the list at the end (see Runs()). KV_INTEGRITY_FILE starts the
// runs from the score of a file, an Encore file imported as the host imports
// it or a KVC file, in place of a generated one: a real score holds what a
// generated one never does (chord members tied across bar lines, one-note
// tuplets, measures that hold more ticks than their time signature, dozens
// of staves). The score must be whole before the first step.
// KV_INTEGRITY_WINDOW=SxM keeps S of its staves and M of its measures,
// chosen by the seed, and deletes the rest with recording off before the
// run; the limits for inserting staves, measures and pages grow with the
// score. The list's runs from atraing.enc beside the repository are skipped
// where it is absent. KV_INTEGRITY_CROWDED=1 crowds the
// scores of the runs: two to four measures of each score start near the limits
// of their records, up to 255 symbols or a voice up to 32,767 ticks or both,
// among them groups with rests whose break would crowd their measure past 255
// and notes that carry 240 to 255 symbols of their own (support/ScoreCrowding.h),
// and the score is made anew every 250 steps, or sooner once the commands have
// taken its crowding away. A crowded run also aims a command at such a holder
// every so many steps, its choices drawn from a stream of their own: a note of
// a group with rests deleted at the caret, or by a delete, a cut or a drag move
// of a rectangle around it; a carrying note tied or slurred to its neighbour
// (by the host's tool or over its measure), marked, or named a chord; a whole
// rest added by measure number to a voice within a whole of its ticks, or whole
// rests over a range of measures. A tie that one of its notes has no room for,
// and a mark that no selected note can take, are refused whole. At its end a
// crowded run prints one line of how often it met each kind. A fault of a
// step that touched a measure near its record limits (one measure as
// HoldsCrowdedMeasure judges it) says so: the step changed what such a
// measure holds, took one away or brought one back (an undo or a redo too),
// the caret or the selection reached one as the step began or as it ended,
// or the fault came of a command aimed at a holder. A fault of a step that
// left every such measure alone goes unmarked: any score may meet it. On a
// fault the seed, the step and the steps that led to it are printed.

#include "KvcFile.h"
#include "document/ClipboardSystem.h"
#include "document/KVDoc.h"
#include "document/KVFileInfo.h"
#include "document/RecordIO.h"
#include "document/SelHit.h"
#include "document/SelRect.h"
#include "drag/TempShapes.h"
#include "import/EncDoc.h"
#include "import/EncImport.h"
#include "model/KVBackupPtrArray.h"
#include "model/KVBlock.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVPage.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"
#include "platform/AllocHook.h"
#include "support/Drawing.h"
#include "support/EncoreWriter.h"
#include "support/KvTest.h"
#include "support/NodeSupport.h"
#include "support/NoteEntry.h"
#include "support/ScoreBuilder.h"
#include "support/ScoreCrowding.h"
#include "support/ScoreIntegrity.h"
#include "support/Spelling.h"
#include "support/UndoSupport.h"
#include "support/VoiceMusic.h"
#include "timing/TupletLinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr short kMaxStaves = 4;
// A score from a file may take one staff and two pages more than it starts
// with.
constexpr int kStavesBeyondStart = 1;
constexpr int kPagesBeyondStart = 2;
// Measures are inserted up to 16, or a few more than a longer score starts
// with.
constexpr int kMaxMeasures = 16;
constexpr int kMeasuresBeyondStart = 4;
constexpr int kMinMeasures = 3;
constexpr int kMaxPages = 6;
// The steps printed before a fault.
constexpr size_t kTraceLength = 40;

int StepsPerRun()
{
    const char* text = std::getenv("KV_INTEGRITY_STEPS");
    const int steps = text ? std::atoi(text) : 0;
    // Fewer steps than the runs took before the notation commands joined
    // them, which cost more a step: the runs' share of CI time stays.
    return steps > 0 ? steps : 1600;
}

// The steps of the list's runs from a real score.
constexpr int kFileRunSteps = 800;

// Steps between two rounds of the read-only queries.
constexpr int kQueryEvery = 20;

// A crowded score lives this many steps at most, and every so many steps it
// is asked whether a measure is still crowded: one whose crowding the
// commands took away is made anew at once.
constexpr int kCrowdedLife = 250;
constexpr int kCrowdCheckEvery = 25;

// One command step in this many draws a line with the drag template or moves
// one.
constexpr int kLineDragEvery = 25;

// One command step in this many also beams the selection while memory fails
// at one of the next kMostAllocationsToFailure allocations.
constexpr int kMemoryFailsEvery = 30;
constexpr int kMostAllocationsToFailure = 60;

// One command step in this many also runs a command that must keep the
// music as it sounds, or spaces a measure unevenly.
constexpr int kMusicEvery = 10;

// One command step in this many also changes pitches: the selection moved
// by an interval, a key changed with or without transposing, a respelling,
// or a nudge up and back down.
constexpr int kPitchEvery = 10;

// One command step in this many also runs a clef, key, staff or measure
// command: a clef changed, a note dragged a step and back, a key drawn, a
// staff split or retyped, rests compressed, bar lines, endings, widths, a
// column moved, a tie or a chord's note deleted.
constexpr int kNotationEvery = 10;

// One command step of a crowded run in this many also aims a command at a
// holder that stands at its limit.
constexpr int kHolderEvery = 8;

struct RunParam {
    unsigned seed;
    bool recording;
    // Of a generated score, or of the window of a score from a file (0 0
    // for the whole score).
    short staves = 3;
    LONG measures = 9;
    bool crowded = false;
    // The file the run starts from; empty for a generated score.
    std::string file = {};
    // The steps of the run; 0 for StepsPerRun().
    int steps = 0;
};

// Names a run in test listings by its fields, not by its bytes (padding
// included), so that its name is the same in every build.
void PrintTo(const RunParam& run, std::ostream* out)
{
    *out << "seed " << run.seed << (run.recording ? ", recording" : ", not recording") << ", " << run.staves
         << " staves of " << run.measures << " measures" << (run.crowded ? ", crowded" : "");
    if (!run.file.empty())
        *out << ", from " << run.file;
}

// --- Scores from files ---------------------------------------------------------

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The document as a whole KVC file, as the host writes it; empty when it
// cannot be written.
std::vector<unsigned char> WholeFile(CKVDoc& doc)
{
    CMemFile file;
    if (kvorel::WriteKvcFile(&file, doc) != 1)
        return {};
    std::vector<unsigned char> bytes(file.GetLength());
    file.SeekToBegin();
    if (file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
        return {};
    return bytes;
}

// The score of a file as a whole KVC file: an Encore file imported as the
// host imports it, a KVC file as it stands. Empty when the file is not
// there or the import refuses it. Read once a process.
const std::vector<unsigned char>& ScoreOfFile(const std::string& path)
{
    static std::map<std::string, std::vector<unsigned char>> read;
    const auto found = read.find(path);
    if (found != read.end())
        return found->second;
    std::vector<unsigned char> bytes = FileBytes(path);
    const bool encore = bytes.size() >= 4 && (std::memcmp(bytes.data(), "SCOW", 4) == 0 ||
                                              std::memcmp(bytes.data(), "SCO5", 4) == 0);
    if (encore) {
        CKVDoc doc;
        CEncDoc enc;
        const std::unique_ptr<kvtest::TestDC> dc = kvtest::MakeRecordingDC(800, 600, 72);
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        bytes = ImportEncore(file, enc, doc, dc.get(), doc.m_ScoreView, nullptr) == 1 ? WholeFile(doc)
                                                                                      : std::vector<unsigned char>();
    }
    return read.emplace(path, std::move(bytes)).first->second;
}

// Keeps `staves` staves and `measures` measures of a score, the staves
// anywhere and the measures one after another, each chosen by the stream,
// and deletes the rest with recording off, as the run's whole file. The
// whole score when both are 0. `kept` tells which staves and measures.
std::vector<unsigned char> Window(const std::vector<unsigned char>& file, int staves, int measures,
                                  std::mt19937& stream, std::string& kept)
{
    kept = "the whole score";
    if (staves <= 0 && measures <= 0)
        return file;
    kvtest::ScoreBuilder score(kvtest::ScoreBuilder::Read::kWholeFile, file);
    CKVDoc& doc = score.Doc();
    doc.m_bBackupRecord = 0;
    const int all = score.System() ? score.System()->GetStaffNum() : 0;
    if (staves > 0 && staves < all) {
        std::vector<int> order(static_cast<size_t>(all));
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), stream);
        const std::set<int> chosen(order.begin(), order.begin() + staves);
        kept = "staves";
        for (int s : chosen)
            kept += " " + std::to_string(s);
        for (int s = all - 1; s >= 0; --s)
            if (!chosen.count(s))
                doc.DeleteStaves(s, s, 0);
    }
    const int length = score.Staff(0) ? static_cast<int>(score.Staff(0)->GetMeasNum()) : 0;
    if (measures > 0 && measures < length) {
        const int first = std::uniform_int_distribution<int>(0, length - measures)(stream);
        if (first + measures < length)
            doc.DeleteMeasure(first + measures, length - 1, 0);
        if (first > 0)
            doc.DeleteMeasure(0, first - 1, 0);
        kept += ", measures " + std::to_string(first) + ".." + std::to_string(first + measures - 1);
    }
    return WholeFile(doc);
}

// A note or rest told apart from the others however a paste or a drag
// re-beams, re-places or re-times it: its voice, a note by its MIDI key and
// a rest by its length, and whether it is a grace note. A note's length is
// left out: the notes of a chord carry values of their own, which a copy
// that takes them singly may read instead of the chord's.
using Identity = std::tuple<int, bool, int, std::int64_t, std::int64_t, bool>;
using Contents = std::map<Identity, int>;

std::string Named(const Identity& id)
{
    const auto& [voice, rest, key, num, den, grace] = id;
    const std::string where = " of voice " + std::to_string(voice);
    if (rest)
        return "rest of " + std::to_string(num) + (den != 1 ? "/" + std::to_string(den) : "") + " ticks" + where;
    return std::string(grace ? "grace note " : "note ") + kvtest::KeyName(key) + where;
}

// Counts the notes and rests of a voice's line, each key of a chord as one
// note. Where beaming has had its way, a symbol that only doubles the one
// before it at its place (`doubles` kDropped) counts not at all: beaming
// may drop it.
enum class Doubles { kCounted, kDropped };

// The grace notes of each place in one order, most keys first: a place
// with no room to set them apart plays them in no order a reading can tell
// (kvtest::OrderPiledGraceNotes), so that which of them only doubles
// another is judged the same whatever order a command leaves them in.
kvtest::VoiceLine GraceInOneOrder(kvtest::VoiceLine line)
{
    for (size_t from = 0; from < line.size();) {
        size_t to = from;
        std::vector<kvtest::Sounded> graces;
        for (; to < line.size() && line[to].x == line[from].x; ++to)
            if (line[to].grace)
                graces.push_back(line[to]);
        std::stable_sort(graces.begin(), graces.end(), [](const kvtest::Sounded& a, const kvtest::Sounded& b) {
            return a.keys.size() != b.keys.size() ? a.keys.size() > b.keys.size() : a.keys < b.keys;
        });
        for (size_t i = from, g = 0; i < to; ++i)
            if (line[i].grace)
                line[i] = graces[g++];
        from = to;
    }
    return line;
}

void CountLine(const kvtest::VoiceLine& given, int voice, Contents& contents, Doubles doubles = Doubles::kCounted)
{
    const kvtest::VoiceLine line = doubles == Doubles::kDropped ? GraceInOneOrder(given) : given;
    for (size_t i = 0; i < line.size(); ++i) {
        const kvtest::Sounded& s = line[i];
        if (doubles == Doubles::kDropped && kvtest::IsExactDouble(line, i))
            continue;
        if (s.rest)
            ++contents[{voice, true, 0, s.lengthNum, s.lengthDen, s.grace}];
        for (const auto& [key, tied] : s.keys)
            ++contents[{voice, false, key, 0, 1, s.grace}];
    }
}

Contents Counted(const kvtest::Music& music, Doubles doubles = Doubles::kCounted)
{
    Contents contents;
    for (const auto& [where, line] : music)
        CountLine(line, std::get<3>(where), contents, doubles);
    return contents;
}

// The same notes and rests, all in one voice: a drop into one voice takes
// every voice it carries.
Contents IntoVoice(const Contents& contents, int voice)
{
    Contents into;
    for (const auto& [id, count] : contents) {
        Identity moved = id;
        std::get<0>(moved) = voice;
        into[moved] += count;
    }
    return into;
}

// The measures of the score's staves and ossia staves.
std::vector<CKVMeas*> AllMeasures(CKVDoc& doc)
{
    std::vector<CKVMeas*> measures;
    CKVSystem* system = doc.m_arrSystem.GetSize() > 0 ? doc.m_arrSystem.GetAt(0) : nullptr;
    for (CKVStaffPtrArray* list :
         {system ? system->m_pStaffArray : nullptr, system ? system->m_pOssiaStaffArray : nullptr}) {
        for (int s = 0; list && s < list->GetSize(); ++s) {
            CKVStaff* staff = list->GetAt(s);
            for (int m = 0; staff && m < staff->m_arrMeas.GetSize(); ++m)
                measures.push_back(staff->m_arrMeas.GetAt(m));
        }
    }
    return measures;
}

// A voice of a measure as the tremolo check reads it: its timed entries in
// playing order, and each entry that a tremolo joins to the next. A pair is
// an entry marked as a tremolo's start, the next marked as its end, and a
// tremolo of the voice from the one's place to the other's; of several
// notes marked alike on one place of a crowded measure, the two the voice
// plays in a row.
struct TremoloVoice {
    kvtest::VoiceLine line;
    std::set<size_t> joined;
};

TremoloVoice ReadTremoloVoice(CKVMeas& meas, BYTE voice)
{
    TremoloVoice read;
    std::set<std::pair<short, short>> tremolos;
    for (CKVMsg* msg : kvtest::OwnedSymbols(meas))
        if (msg->m_byKind == MSG_TREMOLO && msg->m_byVoice == voice)
            tremolos.insert({msg->m_nPosX, msg->m_nPosX2});
    if (tremolos.empty())
        return read;
    read.line = kvtest::MusicOfVoice(meas, voice);
    std::erase_if(read.line, [](const kvtest::Sounded& s) { return s.grace; });
    const kvtest::VoiceLine& line = read.line;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if ((line[i].tremolo & MSGFLAG_TREMOLO_START) && (line[i + 1].tremolo & MSGFLAG_TREMOLO_END) &&
            tremolos.count({line[i].x, line[i + 1].x}))
            read.joined.insert(i);
    return read;
}

// The voices that hold a tremolo, by the measure's index among AllMeasures
// (a backup copies a measure, and its symbols' ids with it) and the voice.
std::map<std::pair<size_t, BYTE>, TremoloVoice> TremoloVoices(CKVDoc& doc)
{
    std::map<std::pair<size_t, BYTE>, TremoloVoice> voices;
    const std::vector<CKVMeas*> measures = AllMeasures(doc);
    for (size_t m = 0; m < measures.size(); ++m)
        for (BYTE voice = 1; measures[m] && voice <= CKVMeas::VOICES; ++voice)
            if (TremoloVoice read = ReadTremoloVoice(*measures[m], voice); !read.joined.empty())
                voices.emplace(std::make_pair(m, voice), std::move(read));
    return voices;
}

Contents NotesAndRests(CKVDoc& doc)
{
    return Counted(kvtest::MusicOf(doc));
}

// The notes and rests of the measures of a clipboard or drag image read
// into a temporary system, but for the staves `leftOut` names.
Contents ImageContents(CKVSystem& image, const std::set<short>& leftOut = {})
{
    Contents contents;
    for (short k = 0; k < image.GetStaffNum(); ++k) {
        CKVStaff* staff = image.GetStaff(k);
        if (staff && !leftOut.count(k))
            for (const auto& [where, line] : kvtest::MusicOfStaff(*staff, false, k))
                CountLine(line, std::get<3>(where), contents);
    }
    return contents;
}

// What `from` holds more of than `than`, by identity.
Contents Less(const Contents& from, const Contents& than)
{
    Contents more;
    for (const auto& [id, count] : from) {
        const auto found = than.find(id);
        const int less = found == than.end() ? 0 : found->second;
        if (count > less)
            more[id] = count - less;
    }
    return more;
}

// The notes of `contents`, its rests left out.
Contents NotesOnly(const Contents& contents)
{
    Contents notes;
    for (const auto& [id, count] : contents)
        if (!std::get<1>(id))
            notes.emplace(id, count);
    return notes;
}

// Whether a measure holds rests and nothing else: a note entered there may
// take them away before the measure refuses it.
bool OnlyRests(CKVMeas& meas)
{
    const std::vector<CKVMsg*> children = kvtest::OwnedSymbols(meas);
    return !children.empty() &&
           std::all_of(children.begin(), children.end(), [](const CKVMsg* m) { return m->m_byKind == MSG_REST; });
}

// The lines of the score: in its measures and on its pages.
int Lines(CKVDoc& doc)
{
    int lines = 0;
    for (CKVMeas* meas : AllMeasures(doc))
        for (CKVMsg* msg : kvtest::OwnedSymbols(*meas))
            lines += msg->m_byKind == MSG_LINE ? 1 : 0;
    for (short p = 0; p < doc.GetPageNum(); ++p) {
        CKVPage* page = doc.GetPage(p);
        for (int i = 0; i < page->m_arrMsg.GetSize(); ++i)
            lines += page->m_arrMsg.GetAt(i) && page->m_arrMsg.GetAt(i)->m_byKind == MSG_LINE ? 1 : 0;
    }
    return lines;
}

// How often a crowded run met each kind of holder at its limit: the holders
// its scores were made with, and the commands aimed at them while they stood
// at their limits.
struct Met {
    int groups = 0;
    int atTheCaret = 0;
    int deleted = 0;
    int cut = 0;
    int dragged = 0;
    int staffDeletes = 0;
    int carrying = 0;
    int tied = 0;
    int slurred = 0;
    int marked = 0;
    int tuplets = 0;
    int named = 0;
    int voices = 0;
    int restsByNumber = 0;
    int restsOverMeasures = 0;

    std::string Line(const RunParam& run) const
    {
        const auto n = [](int count) { return std::to_string(count); };
        return "crowded seed " + std::to_string(run.seed) + " " + std::to_string(run.staves) + "x" +
               std::to_string(run.measures) + (run.recording ? " recording" : " not recording") + ": " +
               n(groups) + " groups with rests that a break crowds past 255, hit at the caret " + n(atTheCaret) +
               ", deleted " + n(deleted) + ", cut " + n(cut) + ", dragged " + n(dragged) +
               ", a voice deleted over their staff " + n(staffDeletes) + "; " + n(carrying) +
               " notes of 240 symbols or more, tied " + n(tied) + ", slurred " + n(slurred) + ", marked " +
               n(marked) + ", in tuplets " + n(tuplets) + ", named " + n(named) + "; " + n(voices) +
               " voices within a whole of 32,767 ticks, rests added by measure number " + n(restsByNumber) +
               ", over measures " + n(restsOverMeasures);
    }
};

class IntegrityRandomTest : public kvtest::KvTest, public ::testing::WithParamInterface<RunParam> {
protected:
    void SetUp() override
    {
        KvTest::SetUp();
        // The crowding, the line drags and the commands aimed at holders
        // draw from streams of their own, so that the other commands draw as
        // they would without them.
        crowding.seed(GetParam().seed);
        lineDrags.seed(GetParam().seed);
        memoryFailures.seed(GetParam().seed);
        holders.seed(GetParam().seed);
        music.seed(GetParam().seed);
        pitches.seed(GetParam().seed);
        notation.seed(GetParam().seed);
        image = static_cast<unsigned char*>(std::malloc(1));
        if (FromFile()) {
            const std::string& path = GetParam().file;
            if (!std::filesystem::exists(path))
                GTEST_SKIP() << path << " is not there";
            // The window is chosen from a stream of its own.
            std::mt19937 window(GetParam().seed);
            startFile = Window(ScoreOfFile(path), GetParam().staves, GetParam().measures, window, kept);
            ASSERT_FALSE(startFile.empty()) << path << " makes no score";
        }
        NewScore();
        if (FromFile()) {
            startStaves = Staves();
            startMeasures = Measures();
            startPages = Pages();
        }
    }

    bool FromFile() const { return !GetParam().file.empty(); }

    void NewScore()
    {
        if (FromFile()) {
            Note("the score of " + GetParam().file + ": " + kept);
            score = std::make_unique<kvtest::ScoreBuilder>(kvtest::ScoreBuilder::Read::kWholeFile, startFile);
        } else {
            score = std::make_unique<kvtest::ScoreBuilder>(kvtest::ScoreShape {
                .lineSpacing = 8, .staves = GetParam().staves, .measures = GetParam().measures, .pageGeometry = true});
        }
        if (GetParam().crowded) {
            for (const std::string& line : kvtest::CrowdScore(*score, crowding))
                Note("crowded: " + line);
        }
        // A score read from a file stands as the reader leaves it.
        if (!FromFile() || GetParam().crowded)
            score->Settle();
        if (GetParam().crowded) {
            // Reading a score leaves the marks of chord members to the first
            // walk that takes the notes singly. One such walk marks the
            // crowded chords as the commands' walks would, so that no query
            // or refused command is blamed for marking them.
            for (CKVMeas* meas : AllMeasures(Doc()))
                meas->ResetGetNextMsg(kChordNotesSingly, kWalkTreeOrder, kWalkOwnStaff, kWalkKeepAll);
            const kvtest::HoldersAtLimits found = kvtest::FindHoldersAtLimits(Doc());
            met.groups += static_cast<int>(found.groupNotes.size() / 2);
            met.carrying += static_cast<int>(found.carrying.size());
            met.voices += static_cast<int>(found.fullVoices.size());
        }
        Doc().m_bBackupRecord = GetParam().recording ? 1 : 0;
        Doc().JumpToPage(0);
        born = step;
        Report(Spelled(FromFile() ? kvtest::IntegrityProblems(Doc()) : std::vector<std::string>()));
    }

    // A crowded score is made anew when it has lived its steps or the
    // commands took its crowding away.
    void KeepCrowded()
    {
        if (!GetParam().crowded)
            return;
        if (step - born < kCrowdedLife && (step % kCrowdCheckEvery != 0 || kvtest::HoldsCrowdedMeasure(Doc())))
            return;
        Note("a new crowded score");
        NewScore();
    }

    void TearDown() override
    {
        std::free(image);
        score.reset();
        KvTest::TearDown();
    }

    CKVDoc& Doc() { return score->Doc(); }
    CKVSystem* Master() { return score->System(); }
    int Staves() { return Master()->GetStaffNum(); }
    int Measures() { return Staves() > 0 ? static_cast<int>(Master()->GetStaff(0)->GetMeasNum()) : 0; }
    int Pages() { return Doc().GetPageNum(); }
    int MaxMeasures()
    {
        return std::max<int>(kMaxMeasures, (FromFile() ? startMeasures : GetParam().measures) + kMeasuresBeyondStart);
    }
    int MaxStaves() { return FromFile() ? std::max<int>(kMaxStaves, startStaves + kStavesBeyondStart) : kMaxStaves; }
    int MaxPages() { return FromFile() ? std::max(kMaxPages, startPages + kPagesBeyondStart) : kMaxPages; }
    int Pick(int count) { return count <= 0 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(*draws); }
    bool Chance(int percent) { return Pick(100) < percent; }

    // The host's step before a command that takes no backup of its own.
    void HostStep()
    {
        Doc().ResetBackup();
        Doc().ObjectBackup(1);
    }

    // The host's step before a command over the selection that leaves its
    // backup to the host: the whole document when every page is selected,
    // the selected measures otherwise.
    void HostSelectionStep()
    {
        Doc().ResetBackup();
        if (Doc().m_bSelectAllPages)
            Doc().ObjectBackup(1);
        else
            Doc().SelMeasBackup(1);
    }

    void Note(const std::string& what) { trace.push_back(what); }

    // --- Selections and the cursor -------------------------------------------

    void SelectNothing()
    {
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        Doc().m_bSelectAllPages = 0;
    }

    // A measure selected whole in a block that shows it, alone.
    void SelectMeasure(CKVMeas* meas, CKVBlock* block)
    {
        SelectNothing();
        RECT none {0, 0, 0, 0};
        Doc().AddSelRect(SelRect::kMeas, &none, meas, nullptr, block);
    }

    CKVBlock* AnyBlock(bool ossia)
    {
        std::vector<CKVBlock*> blocks;
        for (int p = 0; p < Pages(); ++p) {
            CKVPage* page = Doc().GetPage(static_cast<short>(p));
            auto& list = ossia ? page->m_arrOssiaBlock : page->m_arrBlock;
            for (int b = 0; b < list.GetSize(); ++b)
                blocks.push_back(list.GetAt(b));
        }
        return blocks.empty() ? nullptr : blocks[static_cast<size_t>(Pick(static_cast<int>(blocks.size())))];
    }

    void AddRecord()
    {
        const int kind = 1 + Pick(4);
        CKVBlock* block = AnyBlock(false);
        switch (kind) {
        case SelRect::kRect: {
            if (Pages() == 0)
                return;
            const int page = Pick(Pages());
            Doc().JumpToPage(page);
            RECT r {Pick(400), Pick(600), 0, 0};
            r.right = r.left + 50 + Pick(600);
            r.bottom = r.top + 50 + Pick(600);
            if (Chance(20))
                r = RECT {-10000, -10000, 10000, 10000};
            Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
            Note("select a rectangle " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                 std::to_string(r.right) + "," + std::to_string(r.bottom) + " on page " + std::to_string(page));
            return;
        }
        case SelRect::kMeas: {
            if (!block || block->GetStaffNum() == 0 || block->m_nMeasCount <= 0)
                return;
            const short s = static_cast<short>(Pick(block->GetStaffNum()));
            CKVStaff* staff = block->GetStaff(s);
            const LONG m = block->m_nFirstMeas + Pick(block->m_nMeasCount);
            if (!staff || m >= staff->GetMeasNum())
                return;
            RECT none {0, 0, 0, 0};
            Doc().AddSelRect(SelRect::kMeas, &none, staff->GetMeas(m), nullptr, block);
            Note("select measure " + std::to_string(m) + " of block staff " + std::to_string(s));
            return;
        }
        case SelRect::kBlockStaff: {
            if (!block || block->GetStaffNum() == 0)
                return;
            const short s = static_cast<short>(Pick(block->GetStaffNum()));
            RECT none {0, 0, 0, 0};
            Doc().AddSelRect(SelRect::kBlockStaff, &none, nullptr, block->GetStaff(s), block);
            Note("select staff " + std::to_string(s) + " of a block");
            return;
        }
        default: {
            if (Staves() == 0)
                return;
            const int s = Pick(Staves());
            Doc().AddSelRect(SelRect::kStaff, nullptr, nullptr, Master()->GetStaff(static_cast<short>(s)), nullptr);
            Note("select staff " + std::to_string(s));
            return;
        }
        }
    }

    void Select()
    {
        const int roll = Pick(10);
        if (roll < 2) {
            SelectNothing();
            Note("select nothing");
        } else if (roll < 3) {
            Doc().SelectAllPages();
            Note("select every page");
        } else {
            if (roll < 7) {
                SelectNothing();
            }
            AddRecord();
        }
    }

    void MoveCursor()
    {
        if (Chance(30) || Measures() == 0) {
            const int page = Pick(std::max(1, Pages()));
            Doc().JumpToPage(page);
            Note("jump to page " + std::to_string(page));
            return;
        }
        const int number = 1 + Pick(Measures());
        Doc().JumpToMeas(number);
        if (Doc().m_pCurBlock && Doc().m_pCurBlock->GetStaffNum() > 0) {
            Doc().m_nCurStaff = static_cast<short>(Pick(Doc().m_pCurBlock->GetStaffNum()));
            Doc().m_pCurStaff = Doc().m_pCurBlock->GetStaff(Doc().m_nCurStaff);
            const LONG at = Doc().m_pCurBlock->m_nFirstMeas + Doc().m_nCurMeas;
            Doc().m_pCurMeas =
                Doc().m_pCurStaff && at < Doc().m_pCurStaff->GetMeasNum() ? Doc().m_pCurStaff->GetMeas(at) : nullptr;
        }
        Doc().m_nCaretPos = static_cast<short>(Pick(5) * 64);
        Note("cursor to measure " + std::to_string(number) + " staff " + std::to_string(Doc().m_nCurStaff) +
             " caret " + std::to_string(Doc().m_nCaretPos));
    }

    // --- Commands ---------------------------------------------------------------

    // A random command, made in one step; false when none could be made.
    bool Command()
    {
        const int staves = Staves();
        const int measures = Measures();
        if (std::uniform_int_distribution<int>(0, 11)(variety) == 0) {
            const BYTE over = std::uniform_int_distribution<int>(0, 1)(variety) ? MSG_TIE : MSG_SLUR;
            if (JoinAgain(over) || JoinAgain(over == MSG_TIE ? MSG_SLUR : MSG_TIE))
                return true;
        }
        switch (Pick(30)) {
        case 0: {
            if (measures + 2 > MaxMeasures() || staves == 0)
                return false;
            const int at = Pick(measures);
            const int count = 1 + Pick(2);
            std::vector<unsigned char> flags(static_cast<size_t>(staves), 1);
            if (Chance(30)) {
                std::fill(flags.begin(), flags.end(), 0);
                flags[static_cast<size_t>(Pick(staves))] = 1;
            }
            const int backup = Doc().IsReqBackup() && Chance(50) ? 1 : 0;
            Note("insert " + std::to_string(count) + " measures at " + std::to_string(at) + " backup " +
                 std::to_string(backup));
            Run([&] {
                Doc().ResetBackup();
                if (!backup)
                    Doc().ObjectBackup(1);
                Refusable("inserting measures", [&] {
                    return Doc().InsertMeasures(at, count, static_cast<DWORD>(Pick(2)), staves, flags.data(),
                                                backup) == 0;
                });
            });
            return true;
        }
        case 1: {
            if (measures <= kMinMeasures)
                return false;
            const int first = Pick(measures);
            const int last = std::min(measures - 1, first + Pick(2));
            if (Chance(3))
                return Host("delete every measure", [&] { Doc().DeleteMeasure(0, measures - 1, 0); });
            return Host("delete measures " + std::to_string(first) + ".." + std::to_string(last),
                        [&] { Doc().DeleteMeasure(first, last, 0); });
        }
        case 2: {
            if (staves == 0)
                return false;
            const int first = Pick(measures);
            const int last = std::min(measures - 1, first + Pick(2));
            const int staff = Pick(staves);
            return Host("delete measures " + std::to_string(first) + ".." + std::to_string(last) + " on staff " +
                            std::to_string(staff),
                        [&] { Doc().DeleteMeasOnStaff(first, last, staff, 0); });
        }
        case 3: {
            if (staves >= MaxStaves())
                return false;
            const int at = Pick(staves + 1);
            return Host("insert a staff at " + std::to_string(at), [&] {
                Doc().InsertStaves(at, 1, 0, static_cast<DWORD>(Pick(2)), CKVSystem::MODE_NORMAL, 5, 100);
            });
        }
        case 4: {
            if (staves == 0)
                return false;
            const int first = Pick(staves);
            const int last = Chance(10) ? staves - 1 : first;
            if (Chance(3))
                return Host("delete every staff", [&] { Doc().DeleteStaves(-5, 99, 0); });
            return Host("delete staves " + std::to_string(first) + ".." + std::to_string(last),
                        [&] { Doc().DeleteStaves(first, last, 0); });
        }
        case 5: {
            if (staves < 2)
                return false;
            const int a = Pick(staves);
            const int b = Pick(staves);
            return Host("move staff " + std::to_string(a) + " to " + std::to_string(b),
                        [&] { Doc().MoveStaff(a, b, 0); });
        }
        case 6: {
            if (Pages() == 0 || Pages() >= MaxPages() || measures + 6 > MaxMeasures())
                return false;
            const int page = Pick(Pages());
            const unsigned long flags = static_cast<unsigned long>(Pick(4));
            return Host("insert a page at " + std::to_string(page) + " flags " + std::to_string(flags),
                        [&] { Doc().InsertPage(page, 1, flags); });
        }
        case 7: {
            if (Pages() < 2)
                return false;
            const int a = Pick(Pages());
            const int b = std::min(Pages() - 1, a + Pick(2));
            return Host("delete pages " + std::to_string(a) + ".." + std::to_string(b),
                        [&] { Doc().DeletePages(a, b); });
        }
        case 8: {
            const int fromInfo = Pick(2);
            return Host("re-flow " + std::to_string(fromInfo), [&] { Doc().UpdatePage(fromInfo); });
        }
        case 9: {
            const short count = static_cast<short>(1 + Pick(4));
            if (Chance(50))
                return Host("measures per block " + std::to_string(count),
                            [&] { Doc().SetAllBlockMeasCount(count); });
            return Host("blocks per page " + std::to_string(count), [&] { Doc().SetAllPageBlockCount(count); });
        }
        case 10: {
            if (staves == 0 || measures < 2 || Pages() == 0)
                return false;
            const int staff = Pick(staves);
            const int first = 1 + Pick(measures - 1);
            const int last = std::min(measures, first + Pick(2));
            Doc().JumpToPage(0);
            Note("make an ossia of staff " + std::to_string(staff) + " measures " + std::to_string(first) + ".." +
                 std::to_string(last));
            Run([&] {
                Doc().ResetBackup();
                Doc().InsertOssia(POINT {Pick(200), Pick(300)}, 0, staff, first, last, 15, 0, 100);
            });
            return true;
        }
        case 11:
            return OssiaCommand();
        case 12:
        case 13:
            return HideOrShow();
        case 14:
        case 15:
        case 16:
            return EnterNote();
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return SelectionCommand();
        case 22:
        case 23:
            return CopyPaste();
        case 24:
        case 25:
            return DragDrop();
        default:
            return false;
        }
    }

    void Refill()
    {
        if (Doc().IsMultiEnableUndo()) {
            History();
            return;
        }
        if (Staves() == 0) {
            Host("insert a staff into an empty score", [&] {
                Doc().InsertStaves(0, 1, 0, 0, CKVSystem::MODE_NORMAL, 5, 100);
            });
            if (Staves() > 0)
                return;
        }
        // Nothing to undo and nothing to insert into: a new score.
        Note("a new score");
        NewScore();
    }

    bool Host(const std::string& what, const std::function<void()>& command)
    {
        Note(what);
        Run([&] {
            HostStep();
            command();
        });
        return true;
    }

    // The current ossia block of page 0, made the cursor's.
    CKVBlock* SelectOssia()
    {
        if (Pages() == 0)
            return nullptr;
        Doc().JumpToPage(0);
        CKVPage* page = Doc().GetPage(0);
        if (page->m_arrOssiaBlock.GetSize() == 0)
            return nullptr;
        const int index = Pick(page->m_arrOssiaBlock.GetSize());
        Doc().m_pCurBlock = page->m_arrOssiaBlock.GetAt(index);
        Doc().m_nCurBlock = static_cast<short>(index);
        Doc().m_nCurStaff = 0;
        Doc().m_pCurStaff = Doc().m_pCurBlock->GetStaffNum() > 0 ? Doc().m_pCurBlock->GetStaff(0) : nullptr;
        Doc().m_nCurMeas = 0;
        Doc().m_pCurMeas = Doc().m_pCurStaff && Doc().m_pCurStaff->GetMeasNum() > Doc().m_pCurBlock->m_nFirstMeas
                               ? Doc().m_pCurStaff->GetMeas(Doc().m_pCurBlock->m_nFirstMeas)
                               : nullptr;
        Note("cursor on ossia block " + std::to_string(index));
        return Doc().m_pCurBlock;
    }

    bool OssiaCommand()
    {
        CKVBlock* block = SelectOssia();
        if (!block)
            return false;
        const int staves = block->GetStaffNum();
        const int measures = block->m_nMeasCount;
        switch (Pick(5)) {
        case 0:
            return Host("delete the ossia", [&] { Doc().DeleteOssia(); });
        case 1:
            if (staves >= 3)
                return false;
            return Host("insert an ossia staff", [&] {
                Doc().InsertOssiaStaves(Pick(staves + 1), 1, 0, 0, CKVSystem::MODE_NORMAL, 5, 100);
            });
        case 2: {
            const int first = Pick(std::max(1, staves));
            return Host("delete ossia staff " + std::to_string(first), [&] { Doc().DeleteOssiaStaves(first, first, 0); });
        }
        case 3:
            if (measures >= 4)
                return false;
            return Host("insert an ossia measure", [&] { Doc().InsertMeasuresInOssia(Pick(measures + 1), 1, Pick(2)); });
        default: {
            const short first = static_cast<short>(Pick(std::max(1, measures)));
            return Host("delete ossia measure " + std::to_string(first), [&] { Doc().DeleteMeasuresInOssia(first, 1); });
        }
        }
    }

    bool HideOrShow()
    {
        if (Pages() == 0 || Staves() == 0)
            return false;
        switch (Pick(3)) {
        case 0: {
            std::vector<unsigned char> flags(static_cast<size_t>(Staves()), 0);
            flags[0] = 1;
            if (Staves() > 1 && Chance(50))
                flags[1] = 1;
            return Host("hide the first staves everywhere", [&] { Doc().StaffHide(0, 1, flags.data()); });
        }
        case 1:
            return Host("hide the selected staves", [&] { Doc().StaffHide(0, 0, nullptr); });
        default:
            return Host("show the hidden staves", [&] { Doc().StaffVisible(0, 0, nullptr); });
        }
    }

    bool EnterNote()
    {
        if (Staves() == 0 || Measures() == 0)
            return false;
        const int staff = Pick(Staves());
        // Notes gather in the first measures, so that chords, groups and
        // ties across bar lines come about.
        const int meas = Chance(60) ? Pick(std::min(3, Measures())) : Pick(Measures());
        const kvtest::EntryShape shape {.start = static_cast<short>(120 * Pick(8)),
                                        .y = static_cast<short>(4 * (Pick(5) - 2)),
                                        .code = Chance(30) ? DUR_QUARTER : DUR_EIGHTH,
                                        .voice = static_cast<BYTE>(Chance(80) ? 1 : 2)};
        if (Chance(30))
            return EnterWithTheMouse(staff, meas, shape);
        Note("enter a note in measure " + std::to_string(meas) + " of staff " + std::to_string(staff) + " at " +
             std::to_string(shape.start) + "," + std::to_string(shape.y) + " voice " + std::to_string(shape.voice));
        Run([&] {
            Doc().ResetBackup();
            CKVMeas* m = score->Meas(staff, meas);
            m->ObjectBackup(kBackupRecorded, kBackupAlone);
            CKVMeas* live = Doc().IsReqBackup() ? m->GetCurBackupObj() : m;
            const bool rests = OnlyRests(*live);
            KeepsGraceLeads("a note entered by time", [&] {
                Refusable("a note entered by time", [&] { return !kvtest::EnterNote(live, shape) && !rests; });
            });
        });
        return true;
    }

    // Mouse entry at a point of the measure where a block shows it, which
    // backs up the measure itself; false where no block shows it.
    bool EnterWithTheMouse(int staff, int meas, const kvtest::EntryShape& shape)
    {
        Doc().JumpToMeas(meas + 1);
        CKVBlock* block = Doc().m_pCurBlock;
        const int at = block ? static_cast<int>(meas - block->m_nFirstMeas) : -1;
        if (at < 0 || staff >= block->GetStaffNum() || at + 1 >= block->m_arrMeasX.GetSize() ||
            staff >= block->m_arrStaffY.GetSize())
            return false;
        const int left = static_cast<short>(block->m_arrMeasX[at]);
        const int right = static_cast<short>(block->m_arrMeasX[at + 1]);
        const POINT p {block->m_rcBlock.left + left + (right - left) * (1 + shape.start / 120) / 9,
                       block->m_rcBlock.top + static_cast<short>(block->m_arrStaffY[staff]) + shape.y * 2};
        Note("enter a note with the mouse at " + std::to_string(p.x) + "," + std::to_string(p.y) + " voice " +
             std::to_string(shape.voice));
        // A measure of the column that holds rests alone may give them up
        // before the note is refused; the measure is backed up before the
        // entry may refuse, and its clone saves to other bytes and takes
        // over the selection records that named it.
        bool rests = false;
        for (short s = 0; s < block->GetStaffNum(); ++s) {
            CKVStaff* shown = block->GetStaff(s);
            rests = rests || (shown && meas < shown->GetMeasNum() && OnlyRests(*shown->GetMeas(meas)));
        }
        Run([&] {
            KeepsGraceLeads("a note entered with the mouse", [&] {
                Refusable(
                    "a note entered with the mouse",
                    [&] {
                        return !Doc().InsertNewNoteMsg(p, MSG_NOTE, 1, shape.code, shape.voice, 0, 0, 0, 0, 0, 0, 0,
                                                       0, 0, 0, 0) &&
                               !rests;
                    },
                    kvtest::kScoreContent | kvtest::kModifiedFlag | kvtest::kSelectionPlaces);
            });
        });
        return true;
    }

    bool SelectionCommand()
    {
        // A selection now and then made for the command.
        if (Chance(60)) {
            SelectNothing();
            AddRecord();
            if (Chance(20))
                AddRecord();
        }
        const int voice = Chance(80) ? 1 : Pick(3);
        auto opened = [&](const std::string& what, const std::function<void()>& command) {
            Note(what + " voice " + std::to_string(voice));
            Run([&] {
                HostSelectionStep();
                command();
            });
            return true;
        };
        auto own = [&](const std::string& what, const std::function<void()>& command) {
            Note(what + " voice " + std::to_string(voice));
            Run([&] {
                Doc().ResetBackup();
                command();
            });
            return true;
        };
        switch (Pick(21)) {
        case 0:
            return opened("make a chord", [&] { Doc().MakeChord(voice); });
        case 1:
            return opened("tie", [&] { Doc().BindByTie(voice, 8, 0, 14, 0); });
        case 2:
            return opened("slur", [&] { Doc().BindBySlur(voice, 8, 0, 0, 0); });
        case 3:
            return opened("beam", [&] { KeepsMusic("beaming", true, [&] { Doc().BindByBeamGroup(voice, 0); }); });
        case 4:
            return own("grace", [&] { Doc().ChangeToGrace(voice); });
        case 5:
            return own("plain form", [&] { Doc().ChangeToRaw(voice); });
        case 6:
            return VoiceOrSpelling(own, voice);
        case 7:
            return own("delete the selection", [&] {
                KeepsGraceLeads("deleting the selection", [&] {
                    Refusable("deleting the selection", [&] { return Doc().DeleteMsgOnSelRect(voice) == 0; });
                });
            });
        case 8:
        {
            // Left now and then, drawn from the stream of its own.
            const int direction = std::uniform_int_distribution<int>(0, 3)(variety) == 0 ? 1 : 2;
            return own(direction == 1 ? "nudge left" : "nudge right",
                       [&] { Refusable("a nudge", [&] { return Doc().DetailMsgMove(voice, direction) == 0; }); });
        }
        case 9:
            return own("colour", [&] {
                KeepsMusic("a colour", false, [&] { Doc().SetColorOfSelElement(static_cast<short>(voice), 0x303030); });
            });
        case 10:
            return own("notes to rests and back", [&] { Doc().ChangeSelNoteToRest(static_cast<unsigned char>(voice)); });
        case 11:
            return own("duration", [&] {
                Refusable("a duration", [&] {
                    return Doc().ChangeDurationSelNote(voice, 2 + Pick(4), 1, Pick(2), 100, 0) == 0;
                });
            });
        case 12:
            return own("note size", [&] {
                KeepsMusic("a note size", false, [&] { Doc().SetNoteSize(static_cast<short>(voice), 12); });
            });
        case 13:
            return own("stem direction", [&] {
                const int direction = 1 + Pick(2);
                KeepsMusic("a stem direction", false, [&] { Doc().ChangeNoteDirection(voice, direction); });
            });
        case 14:
            return own("rest type", [&] {
                KeepsMusic("a rest type", false, [&] { Doc().ChangeNoteAttr(voice, 0x10, 1, 0, 0, 0, 0, 0); });
            });
        case 15:
            return own("note mark", [&] {
                const int below = Pick(2);
                KeepsMusic("a note mark", false, [&] {
                    Doc().AddNoteMarkOnSelNote(static_cast<unsigned char>(voice), below, MSG_NOTEMARK, 27);
                });
            });
        case 16:
            return own("slur direction", [&] {
                const int direction = Pick(2);
                KeepsMusic("a slur direction", false,
                           [&] { Doc().SelNoteChangeTieSlurDir(static_cast<short>(voice), direction); });
            });
        case 17:
            return opened("dissolve beams",
                          [&] { KeepsMusic("dissolving beams", false, [&] { Doc().DisAssembleBeam(voice); }); });
        case 18:
            return Tremolos(voice);
        default:
            return opened("move up", [&] { Doc().DetailMsgMoveUpDown(voice, 3); });
        }
    }

    // Tremolos over what a user selects for them, with the voice the host
    // makes active: the measure of a note selected whole, a rectangle round
    // a note and the next notes of its voice, or the selection as it
    // stands. A tremolo changes how its pair of notes is written, never
    // what the voices play.
    bool Tremolos(int voice)
    {
        const std::vector<CKVMsg*> notes = StaffNotes();
        const int choice = Pick(5);
        if (!notes.empty() && choice < 2) {
            CKVMsg* note = Any(notes);
            if (!SelectTheMeasureOf(note))
                return false;
            Note("select the measure of a note of voice " + std::to_string(note->m_byVoice));
        } else if (!notes.empty() && choice < 4) {
            CKVMsg* note = Any(notes);
            voice = note->m_byVoice;
            if (!SelectNotesFrom(note, 1 + Pick(3)))
                return false;
        }
        const int strokes = 1 + Pick(3);
        Note("tremolos of " + std::to_string(strokes) + " strokes voice " + std::to_string(voice));
        // The command breaks the beams that reach into the selection and
        // beams their parts outside it again, which may drop a double as any
        // beaming does.
        Run([&] {
            Doc().m_CtrlTool.m_wActiveVoice = static_cast<WORD>(voice);
            KeepsMusic("tremolos", true, [&] { Doc().BindByTremolo(strokes); });
        });
        return true;
    }

    // A rectangle from the point at which the selection finds `note` to
    // that of the `more`th note of its voice after it in its measure (or
    // its last), on the page that shows them, selected alone; false where
    // no page shows them.
    bool SelectNotesFrom(CKVMsg* note, int more)
    {
        CKVMeas* meas = tickmath::MeasureOf(note);
        CKVMsg* last = note;
        for (int i = 0; i < more && meas; ++i) {
            CKVMsg* next = meas->GetNearestRightOfX(note->m_byVoice, static_cast<short>(last->m_nPosX + 1),
                                                    kNotesAndRests, kChordsWhole);
            if (!next)
                break;
            // A chord stands for its first note.
            while (next && next->m_byKind == MSG_CHORD && next->GetMsgNum() > 0)
                next = next->GetMsg(0);
            last = next ? next : last;
        }
        Shown shown;
        CRect first;
        CRect end;
        if (!meas || !ShownAt(meas, shown) ||
            !selhit::HandleOnPage(*shown.block, shown.meas, shown.staff, *meas, *note, first) ||
            !selhit::HandleOnPage(*shown.block, shown.meas, shown.staff, *meas, *last, end))
            return false;
        const POINT a = selhit::HitPoint(first);
        const POINT b = selhit::HitPoint(end);
        SelectNothing();
        Doc().JumpToPage(shown.page);
        RECT r {std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1, std::max(a.x, b.x) + 2, std::max(a.y, b.y) + 2};
        Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
        Note("select a rectangle " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom) + " round a note of voice " +
             std::to_string(note->m_byVoice) + " and the next on page " + std::to_string(shown.page));
        return true;
    }

    // The notes of the staves' measures, in the members of their chords and
    // groups too.
    std::vector<CKVMsg*> StaffNotes()
    {
        std::vector<CKVMsg*> notes;
        for (int st = 0; st < Staves(); ++st) {
            CKVStaff* staff = Master()->GetStaff(static_cast<short>(st));
            for (LONG m = 0; m < staff->GetMeasNum(); ++m)
                kvtest::AppendNotesUnder(*staff->GetMeas(m), notes);
        }
        return notes;
    }

    // A tie over two notes that a slur joins, or a slur over two tied notes,
    // as the host's tie and slur tools bind two clicked notes: pairs of a tie
    // and a slur on the same notes, which copies, drops, nudges and entries
    // must keep a tie and a slur. Now and then before a command, the link
    // chosen from the stream of its own; false when the staves hold no link
    // of that kind.
    bool JoinAgain(BYTE over)
    {
        // The notes by their place in the walk: the host's backup of the
        // document makes new live notes, which need not keep the ids.
        std::vector<std::pair<size_t, size_t>> links;
        const std::vector<CKVMsg*> notes = StaffNotes();
        auto placeOf = [&](DWORD id) {
            return static_cast<size_t>(std::find_if(notes.begin(), notes.end(),
                                                    [id](const CKVMsg* n) { return n->m_dwMsgId == id; }) -
                                       notes.begin());
        };
        for (size_t n = 0; n < notes.size(); ++n) {
            for (short i = 0; i < notes[n]->GetMsgNum(); ++i) {
                const CKVMsg* link = notes[n]->GetMsg(i);
                const size_t end = link ? placeOf(static_cast<DWORD>(link->m_lHeight)) : notes.size();
                if (link && link->m_byKind == over && link->m_dwWord == notes[n]->m_dwMsgId && end < notes.size())
                    links.emplace_back(n, end);
            }
        }
        if (links.empty())
            return false;
        const auto [first, second] =
            links[std::uniform_int_distribution<size_t>(0, links.size() - 1)(variety)];
        const bool slur = over == MSG_TIE;
        return Bind(std::string(slur ? "a slur over the tied notes " : "a tie over the slurred notes ") +
                        std::to_string(first) + " and " + std::to_string(second) + " of the walk",
                    first, second, slur);
    }

    // The host's tie or slur tool on two notes of the walk. Now and then the
    // tie tool on the first note alone, which opens a step of its own and
    // finds the partner itself: one it passes over (a semitone off without
    // aligning, or full) changes nothing.
    bool Bind(const std::string& what, size_t first, size_t second, bool slur)
    {
        if (slur || first % 3 != 0)
            return Host(what, [&] { BindLive(first, second, slur); });
        Note(what + ", the tie tool on the first alone");
        Run([&] {
            const std::vector<CKVMsg*> live = StaffNotes();
            if (first >= live.size())
                return;
            const int align = static_cast<int>(first / 3 % 2);
            Refusable("the tie tool", [&] { return Doc().BindByTieInTool(live[first], 8, 0, 0, 0, align) == 0; });
        });
        return true;
    }

    // The host's tie or slur tool on the notes at places `first` and
    // `second` of the staves' walk, read anew: the host's backup of the
    // document makes new live notes.
    void BindLive(size_t first, size_t second, bool slur)
    {
        const std::vector<CKVMsg*> live = StaffNotes();
        if (first >= live.size() || second >= live.size())
            return;
        CKVMsg* a = live[first];
        CKVMsg* b = live[second];
        if (slur) {
            Refusable("a slur", [&] { return Doc().BindNoteBySlur(a, b, 8, 0, 0, 0) == 0; });
            return;
        }
        // A tie takes away the ties its notes had and gives the second note
        // the first's key before it may refuse; only one over untied notes of
        // one key, or one that a note has no room for, must change nothing
        // when it does.
        const WORD ties = MSGFLAG_TIE_START | MSGFLAG_TIE_END;
        const bool plain = !(a->m_wFlag & ties) && !(b->m_wFlag & ties) && a->GetMidiKey() == b->GetMidiKey();
        const bool full = !kvrec::HasRoomFor(*a) || !kvrec::HasRoomFor(*b);
        Refusable("a tie", [&] { return Doc().BindNoteByTie(a, b, 8, 0, 14, 1, 0, 0) == 0 && (plain || full); });
    }

    // Voices, spelling and automatic ties, chosen from a stream of their own
    // so that the other commands draw as before.
    template <class Own>
    bool VoiceOrSpelling(Own& own, int voice)
    {
        switch (std::uniform_int_distribution<int>(0, 5)(variety)) {
        case 0:
            return own("voice to 1", [&] { Doc().ChangeVoice(voice, 1); });
        case 1: {
            const short direction = static_cast<short>(1 + std::uniform_int_distribution<int>(0, 2)(variety));
            return own("respell " + std::to_string(direction), [&] { Doc().ChangeAccidental(voice, direction); });
        }
        case 2:
            return own("automatic ties", [&] { Doc().AutoTieSlur(8, 0, 0, 0); });
        default:
            return own("voice to 2", [&] { Doc().ChangeVoice(voice, 2); });
        }
    }

    bool CopyPaste()
    {
        if (Chance(50)) {
            SelectNothing();
            AddRecord();
        }
        const unsigned char voice = static_cast<unsigned char>(Chance(70) ? 0 : 1 + Pick(2));
        const int cut = Chance(30) ? 1 : 0;
        CopyThenPaste(voice, cut);
        return true;
    }

    // A copy or cut of the selection, then a paste at a cursor drawn anew.
    void CopyThenPaste(unsigned char voice, int cut)
    {
        Note(std::string(cut ? "cut" : "copy") + " voice " + std::to_string(voice));
        Run([&] {
            Doc().ResetBackup();
            // What a cut takes away is counted as for a drag move below.
            const Contents before = cut ? NotesAndRests(Doc()) : Contents();
            bool made = false;
            // The copies a cut makes into its temporary system before it may
            // refuse mark the document modified, as every copy does.
            Refusable(
                "a cut",
                [&] {
                    const DWORD size = Doc().CopyDataToMem(image, voice, cut);
                    made = size != 0 && size != 0xFFFFFFFF;
                    imageSize = size == 0xFFFFFFFF ? imageSize : size;
                    return cut && !made;
                },
                kvtest::kEverything & ~kvtest::kModifiedFlag);
            if (!cut || !made)
                return;
            const std::unique_ptr<CKVSystem> carried = ReadImage(image);
            const Contents held = carried ? ImageContents(*carried) : Contents();
            const Contents taken = Less(before, NotesAndRests(Doc()));
            ReportMissing("a cut takes away", taken, "that its image does not carry", held);
            ReportMissing("a cut leaves", NotesOnly(held), "that its image carries", taken);
        });
        if (imageSize == 0 || HasFailure())
            return;
        MoveCursor();
        if (Chance(50))
            Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        const int autoBeam = Pick(2);
        Note("paste voice " + std::to_string(voice) + " beam " + std::to_string(autoBeam));
        Run([&] {
            Doc().ResetBackup();
            // Page symbols read before one that fails stay: only a paste of
            // an image without them must change nothing when it returns 0.
            const char tag[] = "PAGE";
            const bool pageSymbols = std::search(image, image + imageSize, tag, tag + 4) != image + imageSize;
            // A paste over a selection deletes it first; one at the caret
            // alone is judged by the order of the music it leaves.
            std::vector<PastedVoice> reached;
            if (Doc().m_pSelRectArray->GetSize() == 0)
                if (const std::unique_ptr<CKVSystem> carried = ReadImage(image))
                    reached = PasteReaches(*carried, voice, Doc().m_nCaretPos);
            short pasted = 0;
            // Reading the image into a temporary system, which comes before a
            // refusal, marks the document modified.
            Refusable(
                "a paste",
                [&] {
                    pasted = Doc().PastMemoryTo(image, imageSize, voice, 0, autoBeam);
                    return pasted < 0 || (pasted == 0 && !pageSymbols);
                },
                kvtest::kEverything & ~kvtest::kModifiedFlag);
            if (pasted > 0)
                JudgePaste(reached, false, "a paste");
        });
    }

    bool DragDrop()
    {
        SelectNothing();
        AddRecord();
        const unsigned char voice = static_cast<unsigned char>(Chance(70) ? 0 : 1);
        const int move = Pick(2);
        DragThenDrop(voice, move);
        return true;
    }

    // A drag of the selection, then a drop at a cursor drawn anew.
    void DragThenDrop(unsigned char voice, int move)
    {
        Note(std::string(move ? "drag away" : "drag a copy") + " voice " + std::to_string(voice));
        // The drag opens the step that the drop joins: the two are checked as
        // one command.
        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
            Doc().ResetBackup();
            // What a drag takes away and what its image carries are counted
            // with the notes of a voice at one place joined, as copying
            // joins them; what a drop adds as it stands.
            const Contents before = move ? NotesAndRests(Doc()) : Contents();
            int made = 0;
            // The copies that a drag makes before it may refuse mark the
            // document modified, as every copy does.
            Refusable(
                move ? "a drag move" : "a drag copy",
                [&] {
                    made = Doc().SelRectMouseDrag(voice, move);
                    return made != 1;
                },
                kvtest::kEverything & ~kvtest::kModifiedFlag);
            if (made != 1)
                return;
            std::unique_ptr<CKVSystem> image = DragImage();
            const Contents taken = move ? Less(before, NotesAndRests(Doc())) : Contents();
            if (move && image) {
                const Contents carried = ImageContents(*image);
                ReportMissing("a drag move takes away", taken, "that its image does not carry", carried);
                ReportMissing("a drag move leaves", NotesOnly(carried), "that its image carries", taken);
            }
            // The host puts the cursor where the mouse lets go.
            MoveCursor();
            const int overwrite = Pick(2);
            const int autoBeam = Pick(2);
            // Now and then into one voice, which takes every voice dragged.
            const unsigned char into = Chance(70) ? voice : static_cast<unsigned char>(1 + Pick(2));
            Note("drop overwrite " + std::to_string(overwrite) + " beam " + std::to_string(autoBeam) + " voice " +
                 std::to_string(into));
            // A drop with no block or staff at the cursor keeps the image for
            // another try, which the host may or may not make: only a drop
            // into a staff is judged by what the move keeps.
            const bool staff = DropStaff() != nullptr;
            const bool whole = image && LandsWhole(*image);
            const std::set<short> drums = image ? StavesOntoDrums(*image) : std::set<short>();
            const Contents leftAsItStands = NotesAndRests(Doc());
            const std::vector<PastedVoice> reached =
                image ? PasteReaches(*image, into, Doc().m_nCaretPos) : std::vector<PastedVoice>();
            int dropped = 0;
            // The drag may change the score (a move takes the music away);
            // a drop that refuses changes nothing more, but for the modified
            // flag that reading its image sets.
            Refusable(
                "a drop",
                [&] {
                    dropped = Doc().SelRectMouseDrop(into, overwrite, autoBeam);
                    return dropped == 0;
                },
                kvtest::kEverything & ~kvtest::kModifiedFlag);
            if (dropped != 0)
                JudgePaste(reached, overwrite != 0, "a drop");
            if (!move || !staff || !image)
                return;
            // The move took the music away at the drag; a drop refused
            // keeps it in the drag image, which carries all of it (checked
            // above), for another drop.
            if (dropped == 0) {
                if (!Doc().m_pDragImage)
                    Report({"a refused drop after a drag move dropped the image that holds the moved music"});
                return;
            }
            // A drop with overwrite leaves out the moved music that runs past
            // its target measure and what that music covers.
            if (whole && !overwrite)
                ReportMissing("a drop without overwrite leaves out",
                              into != 0 ? IntoVoice(ImageContents(*image, drums), into)
                                        : ImageContents(*image, drums),
                              "that the moved image carries",
                              Less(NotesAndRests(Doc()), leftAsItStands));
        });
        Report(Spelled(problems));
        Doc().FreeDragImage();
    }

    // The drag image read into a temporary system.
    std::unique_ptr<CKVSystem> DragImage() { return ReadImage(Doc().m_pDragImage); }

    // A clipboard or drag image read into a temporary system, as a paste or a
    // drop reads it; null when it cannot be read (or there is none). Reading
    // marks the document modified, which the check leaves as it found it.
    std::unique_ptr<CKVSystem> ReadImage(unsigned char* bytes)
    {
        if (!bytes)
            return nullptr;
        const BOOL modified = Doc().m_bModified;
        std::unique_ptr<CKVSystem> temp(kvclip::NewTempSystem(Doc()));
        DWORD pos = 0;
        const bool read = temp && temp->Construct(bytes, pos, kvrec::GetU32(bytes)) >= 0;
        Doc().m_bModified = modified;
        return read ? std::move(temp) : nullptr;
    }

    // The block a drop at the cursor pastes into: the cursor's, else the
    // current page's at the cursor's index.
    CKVBlock* DropBlock()
    {
        CKVPage* page = Doc().GetCurrentPage();
        return Doc().m_pCurBlock ? Doc().m_pCurBlock : (page ? page->GetBlock(Doc().m_nCurBlock) : nullptr);
    }

    // The first staff a drop at the cursor pastes into; null when there is
    // none.
    CKVStaff* DropStaff()
    {
        CKVBlock* block = DropBlock();
        const short staff = Doc().m_nCurStaff;
        return block && staff >= 0 && staff < block->GetStaffNum() ? block->GetStaff(staff) : nullptr;
    }

    // Whether the drop at the cursor has a measure for every measure of the
    // image that holds symbols: a paste leaves out what comes past the
    // block's last staff or the staff's last measure, and a measure of no
    // length or a multi-measure rest takes nothing.
    bool LandsWhole(CKVSystem& image)
    {
        CKVBlock* block = DropStaff() ? DropBlock() : nullptr;
        if (!block)
            return false;
        const LONG first = block->m_nFirstMeas + Doc().m_nCurMeas;
        for (short k = 0; k < image.GetStaffNum(); ++k) {
            CKVStaff* source = image.GetStaff(k);
            const int s = Doc().m_nCurStaff + k;
            CKVStaff* target = s < block->GetStaffNum() ? block->GetStaff(static_cast<short>(s)) : nullptr;
            for (LONG j = 0; source && j < source->GetMeasNum(); ++j) {
                if (source->GetMeas(j)->m_arrMsgRef.GetSize() == 0)
                    continue;
                CKVMeas* meas = target && first + j < target->GetMeasNum() ? target->GetMeas(first + j) : nullptr;
                if (!meas || meas->m_nLength <= 0 || meas->IsRestCompMeas(nullptr) != 0)
                    return false;
            }
        }
        return true;
    }

    // Whether notes pasted from one staff onto the other take their keys
    // from their places there, through the drum staff's kit.
    static bool OntoDrums(const CKVStaff& from, const CKVStaff& into)
    {
        const auto drum = [](const CKVStaff& st) {
            return st.m_byStaffKind == CKVStaff::KIND_DRUM || st.m_byStaffKind == CKVStaff::KIND_DRUM_SECOND;
        };
        return drum(into) && !drum(from);
    }

    // The image staves a drop at the cursor pastes onto a drum staff from
    // another kind of staff: their notes keep their places, not their keys.
    std::set<short> StavesOntoDrums(CKVSystem& image)
    {
        std::set<short> staves;
        CKVBlock* block = DropStaff() ? DropBlock() : nullptr;
        for (short k = 0; block && k < image.GetStaffNum() && Doc().m_nCurStaff + k < block->GetStaffNum(); ++k) {
            CKVStaff* from = image.GetStaff(k);
            CKVStaff* into = block->GetStaff(static_cast<short>(Doc().m_nCurStaff + k));
            if (from && into && OntoDrums(*from, *into))
                staves.insert(k);
        }
        return staves;
    }

    // Reports each note or rest of `expected` that `found` holds fewer of.
    void ReportMissing(const std::string& what, const Contents& expected, const std::string& whose,
                       const Contents& found)
    {
        std::vector<std::string> problems;
        for (const auto& [id, count] : expected) {
            const auto there = found.find(id);
            const int held = there == found.end() ? 0 : there->second;
            if (held < count)
                problems.push_back(what + " " + std::to_string(count - held) + " of the " + std::to_string(count) +
                                   " " + Named(id) + " " + whose);
        }
        Report(problems);
    }

    // A beaming command over a selection, after the host's backup, while
    // memory fails at one of the allocations that follow (the host answers
    // the report with No): the beams and tuplets it makes are made whole or
    // not at all, so no note or rest leaves the score, and a failure is
    // reported. Every choice is drawn from a stream of its own.
    void BeamWhileMemoryFails()
    {
        std::mt19937* const commands = draws;
        draws = &memoryFailures;
        if (Chance(60)) {
            SelectNothing();
            AddRecord();
        }
        const int voice = Chance(80) ? 1 : Pick(3);
        const int failing = 1 + Pick(kMostAllocationsToFailure);
        static constexpr const char* kCommands[] = {"beam", "dissolve beams", "beams by beats",
                                                    "the tuplets of the selected measures made again"};
        const int command = Pick(4);
        draws = commands;
        Note(std::string(kCommands[command]) + " voice " + std::to_string(voice) + " while allocation " +
             std::to_string(failing) + " from now fails");
        Run([&] {
            HostSelectionStep();
            const kvtest::Music music = kvtest::MusicOf(Doc());
            const Contents before = Counted(music, Doubles::kDropped);
            const size_t reports = host.messageBoxes.size();
            KvFailAllocationAfter(failing);
            switch (command) {
            case 0:
                Doc().BindByBeamGroup(voice, 0);
                break;
            case 1:
                Doc().DisAssembleBeam(voice);
                break;
            case 2:
                Doc().BindByBeamBeat(voice, 2, 0);
                break;
            default:
                Doc().SelMeasTuplet(static_cast<unsigned char>(voice));
                break;
            }
            const bool failed = nKvAllocationsToFailure == 0;
            KvFailAllocationAfter(0);
            if (failed && host.messageBoxes.size() == reports)
                Report({"an allocation failed while beaming and nothing reported it"});
            // Only a failure that happened is named: a command that memory
            // did not fail keeps the music as well. Beaming may drop an
            // exact double.
            const std::string what = failed ? "beaming while memory fails" : kCommands[command];
            const kvtest::Music after = kvtest::MusicOf(Doc());
            ReportMissing(what + " takes away", before, "that the score held", Counted(after, Doubles::kDropped));
            std::vector<std::string> problems;
            for (const std::string& change : kvtest::MusicChanges(music, after, true))
                problems.push_back(what + " changed the music: " + change);
            Report(problems);
        });
    }

    // A line drawn into a measure with the drag template, or one moved whole
    // into a measure (now and then with Alt held, which copies it), as a host
    // drags a shape with the mouse; the choices drawn from a stream of their
    // own. A drop into a measure that cannot take another symbol is refused:
    // it changes nothing, and above all loses no moved line.
    void DragALine()
    {
        auto draw = [&](int count) {
            return count <= 0 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(lineDrags);
        };
        CKVMsg* moved = nullptr;
        if (draw(3) > 0)
            moved = PointAtALine(draw);
        if (!moved && Pages() > 0)
            Doc().JumpToPage(draw(Pages()));
        CKVPage* page = Doc().GetCurrentPage();
        CKVBlock* block = page && page->GetBlockNum() > 0
                              ? page->GetBlock(static_cast<short>(draw(page->GetBlockNum())))
                              : nullptr;
        if (!block || block->GetStaffNum() == 0 || block->m_nMeasCount <= 0 ||
            block->m_arrMeasX.GetSize() <= block->m_nMeasCount ||
            block->m_arrStaffY.GetSize() < block->GetStaffNum())
            return;
        // Most crowded measures are among the first three.
        const int at = draw(10) < 6 ? draw(std::min<int>(3, block->m_nMeasCount)) : draw(block->m_nMeasCount);
        const int staff = draw(block->GetStaffNum());
        const int left = static_cast<short>(block->m_arrMeasX[at]);
        const int right = static_cast<short>(block->m_arrMeasX[at + 1]);
        const CPoint target(page->m_rcPrint.left + block->m_rcBlock.left + left +
                                (right - left) * (1 + draw(7)) / 9,
                            page->m_rcPrint.top + block->m_rcBlock.top +
                                static_cast<short>(block->m_arrStaffY[staff]) + 4 * (draw(9) - 4));
        const bool copy = moved && draw(4) == 0;
        Note(std::string(moved ? (copy ? "copy a line with Alt" : "move a line") : "draw a line") + " to " +
             std::to_string(target.x) + "," + std::to_string(target.y) + " (measure " +
             std::to_string(block->m_nFirstMeas + at) + " of block staff " + std::to_string(staff) + ")");
        const int linesBefore = Lines(Doc());
        Run([&] {
            Doc().ResetBackup();
            // A backed-up measure's clone saves to other bytes: the score is
            // compared by its content.
            Refusable(
                moved ? (copy ? "a line copied with Alt" : "a line moved") : "a line drawn",
                [&] {
                    DropALine(moved, copy, target);
                    return !moved || copy ? Lines(Doc()) == linesBefore : false;
                },
                (kvtest::kEverything & ~kvtest::kSavedBytes) | kvtest::kScoreContent);
        });
        if (moved && !copy && Lines(Doc()) != linesBefore)
            Report({"a line moved by the drag template into a measure leaves " + std::to_string(Lines(Doc())) +
                    " lines of " + std::to_string(linesBefore)});
    }

    // The template's press, move and release: a new line from the target
    // point rightwards, or the moved line grabbed by its body so that its
    // first point lands on the target.
    void DropALine(CKVMsg* moved, bool copy, CPoint target)
    {
        std::unique_ptr<kvtest::TestDC> view = kvtest::MakeRecordingDC(1000, 1300, 96);
        CTempLineMsg line;
        if (copy)
            host.HoldKey(VK_MENU);
        constexpr int kBody = 2;
        line.BeginDrag(target, &Doc(), 100, moved, moved ? kBody : 0);
        host.ReleaseKey(VK_MENU);
        const CPoint to = moved ? target + (target - line.GetOriginalPoint()) : target + CPoint(24, 0);
        line.Drag(view.get(), to);
        line.EndDrag(to);
    }

    // A line of a measure that a page shows, with the cursor put on it as the
    // host's hit test puts it; null when the score holds none.
    template <class Draw>
    CKVMsg* PointAtALine(Draw& draw)
    {
        std::vector<std::pair<CKVMsg*, CKVMeas*>> found;
        for (int st = 0; st < Staves(); ++st) {
            CKVStaff* staff = Master()->GetStaff(static_cast<short>(st));
            for (LONG m = 0; m < staff->GetMeasNum(); ++m)
                for (CKVMsg* msg : kvtest::OwnedSymbols(*staff->GetMeas(m)))
                    if (msg->m_byKind == MSG_LINE)
                        found.emplace_back(msg, staff->GetMeas(m));
        }
        if (found.empty())
            return nullptr;
        const auto [line, meas] = found[static_cast<size_t>(draw(static_cast<int>(found.size())))];
        return CursorOn(meas, "a line of") ? line : nullptr;
    }

    // Where a page shows a measure: the page, the block, the measure's
    // index in the block and its staff there.
    struct Shown {
        int page = 0;
        CKVBlock* block = nullptr;
        int meas = 0;
        short staff = 0;
    };

    // The first page that shows the measure; false when none does.
    bool ShownAt(CKVMeas* meas, Shown& shown)
    {
        for (int p = 0; meas && p < Pages(); ++p) {
            CKVPage* page = Doc().GetPage(static_cast<short>(p));
            short staff = 0;
            CKVBlock* block = page->GetBlockOfMeas(meas, &staff);
            if (!block || staff >= block->GetStaffNum())
                continue;
            shown = {p, block, static_cast<int>(block->GetStaff(staff)->GetMeasIndex(meas) - block->m_nFirstMeas), staff};
            return true;
        }
        return false;
    }

    // The cursor put on a measure where a page shows it, as the host's hit
    // test puts it; false when no page shows it.
    bool CursorOn(CKVMeas* meas, const std::string& what)
    {
        Shown shown;
        if (!ShownAt(meas, shown))
            return false;
        Doc().JumpToPage(shown.page);
        CKVPage* page = Doc().GetPage(static_cast<short>(shown.page));
        for (short b = 0; b < page->GetBlockNum(); ++b)
            if (page->GetBlock(b) == shown.block)
                Doc().m_nCurBlock = b;
        Doc().m_pCurBlock = shown.block;
        Doc().m_nCurStaff = shown.staff;
        Doc().m_pCurStaff = shown.block->GetStaff(shown.staff);
        Doc().m_pCurMeas = meas;
        Doc().m_nCurMeas = static_cast<short>(shown.meas);
        Note("cursor on " + what + " measure " + std::to_string(Doc().m_pCurStaff->GetMeasIndex(meas)) +
             " of block staff " + std::to_string(shown.staff) + " on page " + std::to_string(shown.page));
        return true;
    }

    // --- Commands aimed at holders at their limits ------------------------------

    // Now and then in a crowded run, besides the step's command: a command
    // aimed at a holder that stands at its limit, every choice drawn from a
    // stream of its own, so that the other commands draw as before. A group
    // with rests loses one of its notes at the caret, or by a delete, a cut
    // or a drag move of a rectangle around it; a note that carries 240
    // symbols or more is tied or slurred to its neighbour, marked, or named a
    // chord; a voice within a whole of its ticks gets a whole rest by measure
    // number or over a range of measures.
    void AimAtAHolder()
    {
        std::mt19937* const commands = draws;
        draws = &holders;
        aiming = true;
        const kvtest::HoldersAtLimits found = kvtest::FindHoldersAtLimits(Doc());
        const int kind = Pick(10);
        if (kind < 4)
            AimAtAGroup(found.groupNotes, kind);
        else if (kind < 8)
            AimAtACarryingNote(found.carrying, kind - 4);
        else
            AimAtAFullVoice(found.fullVoices, kind == 8);
        if (Chance(20))
            ChordsOverARectangleAndItsMeasure();
        if (Chance(20))
            TremolosOverACrowdedMeasure();
        draws = commands;
        aiming = false;
    }

    template <class T>
    T Any(const std::vector<T>& items)
    {
        return items[static_cast<size_t>(Pick(static_cast<int>(items.size())))];
    }

    void AimAtAGroup(const std::vector<CKVMsg*>& notes, int path)
    {
        if (notes.empty())
            return;
        CKVMsg* note = Any(notes);
        const unsigned char voice = note->m_byVoice;
        if (path == 0) {
            if (!CursorOn(tickmath::MeasureOf(note), "a group with rests in"))
                return;
            Doc().m_nCaretPos = note->m_nPosX;
            ++met.atTheCaret;
            Note("delete at caret " + std::to_string(note->m_nPosX) + " voice " + std::to_string(voice));
            Run([&] {
                Doc().ResetBackup();
                KeepsGraceLeads("a delete at the caret", [&] {
                    KeepsTremoloPairs("a delete at the caret", [&] {
                        Refusable("a delete at the caret",
                                  [&] { return Doc().DeleteMsgOnCaret(voice, 0, 0, 0) == 0; });
                    });
                });
            });
            return;
        }
        if (path >= 1 && Chance(25)) {
            DeleteAVoiceOfTheStaff(note);
            return;
        }
        if (!SelectAround(note, "a note of a group with rests"))
            return;
        if (path == 1) {
            ++met.deleted;
            Note("delete the selection voice " + std::to_string(voice));
            Run([&] {
                Doc().ResetBackup();
                Refusable("deleting the selection", [&] { return Doc().DeleteMsgOnSelRect(voice) == 0; });
            });
        } else if (path == 2) {
            ++met.cut;
            CopyThenPaste(voice, 1);
        } else {
            ++met.dragged;
            DragThenDrop(voice, 1);
        }
    }

    // A voice deleted over the staff of a group with rests, selected whole:
    // the group's own voice or another one. A staff's delete
    // takes whole symbols and tidies no group, so it hands nothing back and
    // is never refused; a staff that a block shows then holds nothing of
    // the voice but its clef changes (the delete walks the staves its pages
    // show).
    void DeleteAVoiceOfTheStaff(CKVMsg* note)
    {
        CKVMeas* meas = tickmath::MeasureOf(note);
        Shown shown;
        const bool walked = ShownAt(meas, shown);
        short at = -1;
        for (short st = 0; st < Staves() && at < 0; ++st)
            at = Master()->GetStaff(st)->GetMeasIndex(meas) >= 0 ? st : at;
        if (at < 0)
            return;
        CKVStaff* staff = Master()->GetStaff(at);
        // Crowded measures hold voices 1 and 2; a voice of little or nothing
        // beside them leaves them as full as they are.
        const short voice = static_cast<short>(Chance(30)   ? note->m_byVoice
                                               : Chance(30) ? note->m_byVoice % 2 + 1
                                                            : 3 + Pick(6));
        SelectNothing();
        RECT none {0, 0, 0, 0};
        Doc().AddSelRect(SelRect::kStaff, &none, nullptr, staff, nullptr);
        ++met.staffDeletes;
        Note("delete voice " + std::to_string(voice) + " over the staff selected whole, a group of voice " +
             std::to_string(note->m_byVoice) + " with rests on it");
        Run([&] {
            Doc().ResetBackup();
            if (Doc().DeleteMsgOnSelRect(voice) == 0) {
                Report({"a delete over a whole staff refused"});
                return;
            }
            // The delete went on in the staff's live copy.
            staff = Master()->GetStaff(at);
            for (LONG m = 0; walked && m < staff->GetMeasNum(); ++m) {
                tickmath::ForEachChild(*staff->GetMeas(m), [&](CKVMsg* msg, short) {
                    // A clef change stays whatever voice entered it: the
                    // notes of the other voices are still drawn under it.
                    if (msg->m_byVoice == voice && msg->m_byKind != MSG_CLEF)
                        Report({"a symbol of kind " + std::to_string(msg->m_byKind) +
                                " of the voice left on the staff"});
                    return false;
                });
            }
        });
    }

    // A rectangle around the point at which the selection finds `note`, on
    // the page that shows it, selected alone; false where no page shows it.
    bool SelectAround(CKVMsg* note, const std::string& what)
    {
        CKVMeas* meas = tickmath::MeasureOf(note);
        Shown shown;
        CRect handle;
        if (!ShownAt(meas, shown) ||
            !selhit::HandleOnPage(*shown.block, shown.meas, shown.staff, *meas, *note, handle))
            return false;
        const POINT p = selhit::HitPoint(handle);
        SelectNothing();
        Doc().JumpToPage(shown.page);
        RECT r {p.x - 1, p.y - 1, p.x + 2, p.y + 2};
        Doc().AddSelRect(SelRect::kRect, &r, nullptr, nullptr, nullptr);
        Note("select a rectangle " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom) + " around " + what + " on page " +
             std::to_string(shown.page));
        return true;
    }

    void AimAtACarryingNote(const std::vector<CKVMsg*>& notes, int command)
    {
        if (notes.empty())
            return;
        CKVMsg* note = Any(notes);
        if (command < 2)
            BindCarryingNote(note, command == 1);
        else if (command == 3 && Chance(30))
            HangAChordSymbolBeside(note);
        else if (command == 3)
            NameChords(notes);
        else if (Chance(25))
            TupletsOverCarryingNote(note);
        else
            MarkCarryingNote(note);
    }

    // Selects the measure that holds `note` whole, on the block that shows
    // it; false where no page shows it.
    bool SelectTheMeasureOf(CKVMsg* note)
    {
        CKVMeas* meas = tickmath::MeasureOf(note);
        Shown shown;
        if (!ShownAt(meas, shown))
            return false;
        SelectMeasure(meas, shown.block);
        return true;
    }

    // Duplets or triplets over the measure of a carrying note, selected
    // whole. The tuplet's reference is one more symbol for each note it
    // goes to: over a full note that carries no tuplet yet and stands alone
    // the command is refused and changes nothing.
    void TupletsOverCarryingNote(CKVMsg* note)
    {
        bool carriesATuplet = false;
        for (int i = 0; i < note->m_arrMsgRef.GetSize(); ++i) {
            const MsgRef* ref = note->m_arrMsgRef.GetAt(i);
            const CKVMsg* child = ref ? note->m_pSystem->GetMsgFromMap(ref->dwMsgId) : nullptr;
            carriesATuplet = carriesATuplet || (child && child->m_byKind == MSG_TUPLET);
        }
        const bool inAChord = (note->m_wFlag & MSGFLAG_CHORD_MEMBER) ||
                              (note->m_pParent && note->m_pParent->m_byObjKind == OBJ_MSG &&
                               static_cast<CKVMsg*>(note->m_pParent)->m_byKind == MSG_CHORD);
        const bool refused = !kvrec::HasRoomFor(*note) && !carriesATuplet && !inAChord;
        const std::string symbols = std::to_string(note->m_arrMsgRef.GetSize());
        if (!SelectTheMeasureOf(note))
            return;
        const int voice = note->m_byVoice;
        const WORD word = Chance(50) ? 0x0302 : 0x0203;
        Note(std::string(word == 0x0302 ? "duplets" : "triplets") + " over the measure of a note carrying " +
             symbols + " symbols voice " + std::to_string(voice) + (refused ? ", which it cannot take" : ""));
        ++met.tuplets;
        // The step backs the measure up: it is found again by its place.
        const int staff = MasterStaffOf(tickmath::MeasureOf(note));
        const LONG index = staff < 0 ? -1 : Master()->GetStaff(staff)->GetMeasIndex(tickmath::MeasureOf(note));
        Run([&] {
            Doc().ResetBackup();
            Doc().SelMeasBackup(1);
            Refusable("a tuplet for a full note", [&] {
                Doc().SetTuplet(static_cast<BYTE>(voice), word, 0, 1);
                return refused;
            });
        });
        // The host's step that makes the measure's tuplets again by ticks,
        // over the full note too where the command was refused. The undo
        // and redo of the step before may have dropped the selection of a
        // measure they swapped: the measure is selected again.
        if (index < 0)
            return;
        Note("the tuplets of the measure made again voice " + std::to_string(voice));
        Run([&] {
            CKVMeas* live = Master()->GetStaff(staff)->GetMeas(index);
            Shown shown;
            if (!ShownAt(live, shown))
                return;
            SelectMeasure(live, shown.block);
            Doc().ResetBackup();
            Doc().SelMeasBackup(1);
            Doc().SelMeasTuplet(static_cast<unsigned char>(voice));
            JudgeTupletRuns(*Master()->GetStaff(staff)->GetMeas(index), static_cast<BYTE>(voice));
        });
    }

    // The master staff that holds a measure; -1 for none.
    int MasterStaffOf(CKVMeas* meas)
    {
        for (int st = 0; meas && st < Staves(); ++st)
            if (Master()->GetStaff(static_cast<short>(st))->GetMeasIndex(meas) >= 0)
                return st;
        return -1;
    }

    // Judges the tuplets of a voice made again in a measure. Its normal
    // symbols of a tuplet word, in time order, fall into runs that close once
    // they hold the word's count of their shortest symbol, as they do with no
    // grace note among them. Each run holds one tuplet, which no other symbol
    // holds, or none when one of its notes is full: a full note still counts
    // its ticks, so no run slides past it. A grace note between the first and
    // last note of a run holds none; the other grace notes gather runs of
    // their own, which close once they hold the word's count of notes and
    // which a normal symbol between them ends. A run of one grace note holds
    // none.
    void JudgeTupletRuns(CKVMeas& meas, BYTE voice)
    {
        struct Symbol {
            CKVMsg* msg;
            CKVMsg* carrier;
        };
        struct Gathering {
            bool byCount = false;
            std::vector<std::vector<Symbol>> runs;
            int shortest = 0;
            int ticks = 0;

            void Add(const Symbol& symbol, bool broken)
            {
                const int play = symbol.msg->GetPlayTime();
                const WORD word = runs.empty() ? 0 : runs.back().front().msg->m_wObjWord;
                const bool room = !runs.empty() && (byCount ? runs.back().size() < (word & 0xFFu)
                                                            : ticks < (word & 0xFF) * std::min(shortest, play));
                if (!broken && symbol.msg->m_wObjWord == word && room) {
                    runs.back().push_back(symbol);
                    shortest = std::min(shortest, play);
                    ticks += play;
                    return;
                }
                runs.push_back({symbol});
                shortest = ticks = play;
            }
        };
        std::vector<Symbol> symbols;
        meas.ResetGetNextMsg(kChordsWhole, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
        for (DWORD id : measplace::WalkIds(meas)) {
            CKVMsg* msg = meas.m_pSystem->GetMsgFromMap(id);
            if (!msg || !tickmath::IsNoteRestChord(*msg) || msg->m_byVoice != voice || msg->m_wObjWord == 0)
                continue;
            CKVMsg* carrier = tuplets::Carrier(msg, false);
            if (!carrier)
                return;
            symbols.push_back({msg, carrier});
        }
        Gathering normal;
        for (const Symbol& symbol : symbols)
            if (!tuplets::IsGraceFlagged(*symbol.msg))
                normal.Add(symbol, false);
        std::vector<tuplets::Span> spans;
        for (const auto& run : normal.runs)
            spans.push_back({run.front().msg->m_nPosX, run.back().msg->m_nPosX});
        Gathering graces;
        graces.byCount = true;
        bool normalSince = false;
        for (const Symbol& symbol : symbols) {
            if (!tuplets::IsGraceFlagged(*symbol.msg)) {
                normalSince = true;
            } else if (tuplets::Inside(spans, symbol.msg->m_nPosX)) {
                if (!kvtest::TupletsHeld(*symbol.carrier).empty())
                    Report({"a grace note inside a run of tuplet word " + std::to_string(symbol.msg->m_wObjWord) +
                            " made again holds a tuplet"});
            } else {
                graces.Add(symbol, normalSince);
                normalSince = false;
            }
        }
        std::map<const CKVMsg*, int> holders;
        for (const Symbol& symbol : symbols)
            for (CKVMsg* tuplet : kvtest::TupletsHeld(*symbol.carrier))
                ++holders[tuplet];
        for (const Gathering* kind : {&normal, &graces}) {
            for (const auto& run : kind->runs) {
                const std::vector<CKVMsg*> first = kvtest::TupletsHeld(*run.front().carrier);
                if (kind == &graces && run.size() == 1) {
                    if (!first.empty())
                        Report({"a lone grace note of tuplet word " + std::to_string(run.front().msg->m_wObjWord) +
                                " outside every run made again holds a tuplet"});
                    continue;
                }
                const auto all = [&](auto holds) { return std::all_of(run.begin(), run.end(), holds); };
                const bool full = !all([](const Symbol& s) { return kvrec::HasRoomFor(*s.carrier); });
                const bool whole = first.size() == 1 && holders[first.front()] == static_cast<int>(run.size()) &&
                                   all([&](const Symbol& s) { return kvtest::TupletsHeld(*s.carrier) == first; });
                const bool none = all([](const Symbol& s) { return kvtest::TupletsHeld(*s.carrier).empty(); });
                if (!whole && !(none && full))
                    Report({"a run of " + std::to_string(run.size()) +
                            (kind == &graces ? " grace notes" : " symbols") + " of tuplet word " +
                            std::to_string(run.front().msg->m_wObjWord) +
                            " made again into other tuplets than its own"});
            }
        }
    }

    // A tie or slur from a carrying note to its neighbour in the walk or to
    // it from its neighbour, by the host's tool or over its measure
    // selected whole.
    void BindCarryingNote(CKVMsg* note, bool slur)
    {
        const std::string symbols = std::to_string(note->m_arrMsgRef.GetSize());
        if (Chance(30)) {
            if (!SelectTheMeasureOf(note))
                return;
            const int voice = note->m_byVoice;
            Note(std::string(slur ? "slur" : "tie") + " over the measure of a note carrying " + symbols +
                 " symbols voice " + std::to_string(voice));
            ++(slur ? met.slurred : met.tied);
            Run([&] {
                Doc().ResetBackup();
                Doc().SelMeasBackup(1);
                if (slur)
                    Doc().BindBySlur(voice, 8, 0, 0, 0);
                else
                    Doc().BindByTie(voice, 8, 0, 14, 0);
            });
            return;
        }
        const std::vector<CKVMsg*> notes = StaffNotes();
        const size_t at = static_cast<size_t>(std::find(notes.begin(), notes.end(), note) - notes.begin());
        if (at >= notes.size() || notes.size() < 2)
            return;
        const bool second = at + 1 == notes.size() || (at > 0 && Chance(50));
        const size_t first = second ? at - 1 : at;
        ++(slur ? met.slurred : met.tied);
        Bind(std::string(slur ? "a slur from note " : "a tie from note ") + std::to_string(first) + " to " +
                 std::to_string(first + 1) + " of the walk, one carrying " + symbols + " symbols",
             first, first + 1, slur);
    }

    // A mark on a carrying note, selected by a rectangle around it or with
    // its measure selected whole. One that no selected note can take (each
    // holds all the symbols its record counts and no mark of the family it
    // would take away) is refused: it changes nothing and records no step.
    void MarkCarryingNote(CKVMsg* note)
    {
        CKVMeas* meas = tickmath::MeasureOf(note);
        Shown shown;
        if (!ShownAt(meas, shown))
            return;
        const unsigned char voice = note->m_byVoice;
        std::vector<CKVMsg*> notes;
        if (Chance(50)) {
            if (!SelectAround(note, "a note carrying " + std::to_string(note->m_arrMsgRef.GetSize()) + " symbols"))
                return;
            // A note placed past its measure's end stands over the next
            // one, and an ossia over the measure may stand under the
            // rectangle too: it is tested against every measure of every
            // staff that the page's blocks and ossia blocks show.
            const SelRect& rect = *static_cast<SelRect*>(Doc().m_pSelRectArray->GetAt(0));
            CKVPage* page = Doc().GetPage(static_cast<short>(shown.page));
            std::vector<CKVBlock*> blocks;
            for (short b = 0; b < page->GetBlockNum(); ++b)
                blocks.push_back(page->GetBlock(b));
            for (int b = 0; b < page->m_arrOssiaBlock.GetSize(); ++b)
                blocks.push_back(page->m_arrOssiaBlock.GetAt(b));
            for (CKVBlock* block : blocks) {
                for (short st = 0; block && st < block->GetStaffNum(); ++st) {
                    CKVStaff* staff = block->GetStaff(st);
                    for (int m = 0; staff && m < block->m_nMeasCount; ++m) {
                        CKVMeas* other = staff->GetMeas(block->m_nFirstMeas + m);
                        if (!other)
                            continue;
                        std::vector<CKVMsg*> under;
                        kvtest::AppendNotesUnder(*other, under);
                        const CRect test = selhit::TestRect(rect, *block, staff, other, selhit::kRightEdgeIncluded);
                        for (CKVMsg* n : under)
                            if (selhit::IsHit(*block, m, st, *other, *n, test))
                                notes.push_back(n);
                    }
                }
            }
        } else {
            kvtest::AppendNotesUnder(*meas, notes);
            SelectMeasure(meas, shown.block);
            Note("select the measure of a note carrying " + std::to_string(note->m_arrMsgRef.GetSize()) + " symbols");
        }
        std::erase_if(notes, [&](CKVMsg* n) { return n->m_byVoice != voice; });
        const bool refused = NoNoteTakesTheMark(notes);
        const int below = Pick(2);
        ++met.marked;
        Note("note mark voice " + std::to_string(voice) + (refused ? ", which no selected note can take" : ""));
        Run([&] {
            Doc().ResetBackup();
            Refusable("a mark that no selected note can take", [&] {
                Doc().AddNoteMarkOnSelNote(voice, below, MSG_NOTEMARK, kMarkType);
                return refused;
            });
        });
    }

    // The mark that the mark commands add, and the family of marks a note
    // carries one of that it belongs to: a note carrying one of them gives it
    // up instead of taking another.
    static constexpr WORD kMarkType = 27;
    static bool OfTheMarksFamily(const CKVMsg& child)
    {
        return child.m_byKind == MSG_NOTEMARK && child.m_wHeadType >= 25 && child.m_wHeadType <= 28;
    }

    // Whether none of the notes takes a mark: there is one at least, none is
    // in a chord, and each holds all the symbols its record counts and no
    // mark of the family.
    static bool NoNoteTakesTheMark(const std::vector<CKVMsg*>& notes)
    {
        return !notes.empty() && std::none_of(notes.begin(), notes.end(), [](CKVMsg* n) {
            const std::vector<CKVMsg*> children = kvtest::OwnedSymbols(*n);
            return kvrec::HasRoomFor(*n) || (n->m_wFlag & MSGFLAG_CHORD_MEMBER) ||
                   (n->m_pParent && n->m_pParent->m_byObjKind == OBJ_MSG &&
                    static_cast<CKVMsg*>(n->m_pParent)->m_byKind == MSG_CHORD) ||
                   std::any_of(children.begin(), children.end(), [](CKVMsg* c) { return OfTheMarksFamily(*c); });
        });
    }

    // A chord symbol of the measure just left of a carrying note, then the
    // host's command that hangs every such symbol on the nearest note free
    // of one: a note whose record holds no more symbols takes none.
    void HangAChordSymbolBeside(CKVMsg* note)
    {
        const int staff = MasterStaffOf(tickmath::MeasureOf(note));
        if (staff < 0)
            return;
        const LONG index = Master()->GetStaff(static_cast<short>(staff))->GetMeasIndex(tickmath::MeasureOf(note));
        const short x = static_cast<short>(note->m_nPosX - 1);
        Note("a chord symbol at " + std::to_string(x) + " of measure " + std::to_string(index) + " of staff " +
             std::to_string(staff) + " hung on its note, beside one carrying " +
             std::to_string(note->m_arrMsgRef.GetSize()) + " symbols");
        Run([&] {
            HostStep();
            CKVMeas* live = Master()->GetStaff(static_cast<short>(staff))->GetMeas(index);
            if (live && kvtest::AddMeasureChordSymbol(*live, x))
                Doc().BelongChordSymbolToNote();
        });
    }

    // The chord names of the first staff, made anew; met when a carrying
    // note stands there.
    void NameChords(const std::vector<CKVMsg*>& carrying)
    {
        CKVStaff* first = Master()->GetStaff(0);
        if (std::none_of(carrying.begin(), carrying.end(),
                         [&](CKVMsg* n) { return first->GetMeasIndex(tickmath::MeasureOf(n)) >= 0; }))
            return;
        ++met.named;
        NameTheChords();
    }

    // Notes made chords over a rectangle around two to four notes of a
    // crowded measure, and then over the measure itself. The measure is
    // first brought to the most symbols with which the whole command is
    // still done: once the rectangle's chord stands in it, the measure's own
    // range may no longer fit, and is then passed over, keeping what it
    // holds. Unless every note of the voice then joined one chord, what the
    // notes outside the rectangle's range carry stays as it was.
    void ChordsOverARectangleAndItsMeasure()
    {
        const std::vector<CKVMsg*> crowded = NotesOfCrowdedMeasures();
        if (crowded.empty())
            return;
        CKVMsg* held = Any(crowded);
        const BYTE voice = held->m_byVoice;
        CKVMeas* meas = tickmath::MeasureOf(held);
        std::vector<CKVMsg*> notes;
        std::copy_if(crowded.begin(), crowded.end(), std::back_inserter(notes),
                     [&](CKVMsg* n) { return n->m_byVoice == voice && tickmath::MeasureOf(n) == meas; });
        std::sort(notes.begin(), notes.end(), [](CKVMsg* a, CKVMsg* b) { return a->m_nPosX < b->m_nPosX; });
        // Two to four notes in a row, now and then the last three.
        const bool lastThree = notes.size() >= 3 && Chance(50);
        const size_t first =
            lastThree ? notes.size() - 3 : static_cast<size_t>(Pick(static_cast<int>(notes.size()) - 1));
        const size_t last = std::min(notes.size() - 1, first + (lastThree ? 2 : 1 + static_cast<size_t>(Pick(3))));
        Shown shown;
        CRect handles[2];
        if (notes.size() < 2 || !ShownAt(meas, shown) ||
            !selhit::HandleOnPage(*shown.block, shown.meas, shown.staff, *meas, *notes[first], handles[0]) ||
            !selhit::HandleOnPage(*shown.block, shown.meas, shown.staff, *meas, *notes[last], handles[1]))
            return;
        const POINT p = selhit::HitPoint(handles[0]);
        const POINT q = selhit::HitPoint(handles[1]);
        const RECT r {std::min(p.x, q.x) - 1, std::min(p.y, q.y) - 1, std::max(p.x, q.x) + 2,
                      std::max(p.y, q.y) + 2};
        const short staff = static_cast<short>(MasterStaffOf(meas));
        const LONG index = Master()->GetStaff(staff)->GetMeasIndex(meas);
        const auto live = [this, staff, index] { return Master()->GetStaff(staff)->GetMeas(index); };
        // The rectangle and then the live measure selected.
        const auto select = [&] {
            SelectNothing();
            if (!ShownAt(live(), shown))
                return false;
            Doc().JumpToPage(shown.page);
            RECT rect = r;
            Doc().AddSelRect(SelRect::kRect, &rect, nullptr, nullptr, nullptr);
            RECT none {0, 0, 0, 0};
            Doc().AddSelRect(SelRect::kMeas, &none, live(), nullptr, shown.block);
            return true;
        };
        const std::string named = "measure " + std::to_string(index) + " of staff " + std::to_string(staff);
        BringToTheLimitOfChords(
            named, live, [&] { return select() && Doc().SelRangeGroupsDissolve(voice, true); }, voice);
        if (!select())
            return;
        Note("notes made chords over a rectangle " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom) + " and its crowded " + named + " voice " +
             std::to_string(voice));
        JudgeAPassedOverRange(live, voice);
    }

    // Tremolos over a crowded measure selected whole, in one voice or in
    // all: each tremolo is one more symbol of the measure, and a pair the
    // measure has no room for is passed over as it stands.
    void TremolosOverACrowdedMeasure()
    {
        const std::vector<CKVMsg*> crowded = NotesOfCrowdedMeasures();
        if (crowded.empty())
            return;
        CKVMsg* held = Any(crowded);
        const int voice = Chance(50) ? 0 : held->m_byVoice;
        const int strokes = 1 + Pick(3);
        CKVMeas* meas = tickmath::MeasureOf(held);
        const short staff = static_cast<short>(MasterStaffOf(meas));
        const std::string named = "measure " + std::to_string(Master()->GetStaff(staff)->GetMeasIndex(meas)) +
                                  " of staff " + std::to_string(staff);
        if (!SelectTheMeasureOf(held))
            return;
        Note("tremolos of " + std::to_string(strokes) + " strokes over the crowded " + named + " voice " +
             std::to_string(voice));
        Run([&] {
            Doc().m_CtrlTool.m_wActiveVoice = static_cast<WORD>(voice);
            Doc().BindByTremolo(strokes);
        });
    }

    // The notes of the measures of the staves within a dozen symbols of
    // what their records count, grace notes and the tremolos' notes aside:
    // a rectangle round them leaves the tremolos to the measure's own range.
    std::vector<CKVMsg*> NotesOfCrowdedMeasures()
    {
        constexpr int kNearTheLimit = 12;
        std::vector<CKVMsg*> crowded;
        for (short st = 0; st < Staves(); ++st) {
            for (LONG m = 0; m < Master()->GetStaff(st)->GetMeasNum(); ++m) {
                CKVMeas* at = Master()->GetStaff(st)->GetMeas(m);
                if (kvrec::HasRoomFor(*at, kNearTheLimit))
                    continue;
                for (CKVMsg* msg : kvtest::OwnedSymbols(*at)) {
                    const bool group = msg->m_byKind == MSG_BEAM;
                    for (CKVMsg* note : group ? kvtest::OwnedSymbols(*msg) : std::vector<CKVMsg*> {msg})
                        if (note->m_byKind == MSG_NOTE && !note->IsTremoloNote() && !tickmath::IsGrace(*note))
                            crowded.push_back(note);
                }
            }
        }
        return crowded;
    }

    // In one host step, timed events added to the measure while the whole
    // command (`takes`) is still done, the one too many taken away again;
    // or, where it is not done even now, grace notes of the other voices
    // that carry nothing taken away until it is.
    void BringToTheLimitOfChords(const std::string& named, const std::function<CKVMeas*()>& live,
                                 const std::function<bool()>& takes, BYTE voice)
    {
        Host("the crowding of " + named + " brought to the most that chords over it leave room for", [&] {
            if (takes()) {
                CKVMsg event;
                event.m_byKind = MSG_TIMED_EVENT;
                CKVMsg* added = nullptr;
                while (kvrec::HasRoomFor(*live()) && takes())
                    added = Doc().AddMsg(live(), &event, 1, 0);
                if (added && !takes())
                    live()->DeleteMsg(added, kUnlinkAndFree);
                return;
            }
            bool deleted = false;
            for (CKVMsg* msg : kvtest::OwnedSymbols(*live())) {
                if (takes())
                    break;
                if (msg->m_byKind == MSG_NOTE && msg->m_byVoice != voice && tickmath::IsGrace(*msg) &&
                    msg->GetMsgNum() == 0) {
                    live()->DeleteMsg(msg, kUnlinkAndFree);
                    deleted = true;
                }
            }
            // A deleted grace note may have written an accidental that a
            // later note read.
            if (deleted)
                live()->UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
        });
    }

    // Notes made chords over the rectangle and the measure selected, in the
    // host's step. Where the measure's range is passed over (no note of the
    // voice outside the rectangle's range moved or joined a chord), the
    // notes outside that range carry what they did.
    void JudgeAPassedOverRange(const std::function<CKVMeas*()>& live, BYTE voice)
    {
        // The rectangle's range: from the first to the last position of the
        // notes of the voice it selects in the measure; empty without one.
        std::vector<short> selected;
        for (int i = 0; i < Doc().GetSelMsgCount(0); ++i) {
            CKVMsg* msg = Doc().GetSelNote(i, 0);
            if (msg && msg->m_byKind == MSG_NOTE && msg->m_byVoice == voice && tickmath::MeasureOf(msg) == live())
                selected.push_back(msg->m_nPosX);
        }
        const auto [low, high] = std::minmax_element(selected.begin(), selected.end());
        const std::pair<short, short> range =
            selected.empty() ? std::pair<short, short> {1, 0} : std::pair<short, short> {*low, *high};
        const std::set<std::pair<BYTE, short>> tremoloEnds = TremoloEndsIn(*live(), range);
        std::set<std::tuple<BYTE, short, short>> grouped;
        const std::vector<std::string> before = CarriedOutside(*live(), voice, range, tremoloEnds, grouped);
        const std::set<std::tuple<short, short, bool>> outsideBefore = NotesOutside(*live(), voice, range);
        Run([&] {
            Doc().ResetBackup();
            Doc().SelMeasBackup(1);
            Doc().MakeChord(voice);
        });
        // The measure's range was made where a note outside the rectangle's
        // range left its place, or where every note of the voice joined one
        // chord (one that stood outside that range already, too).
        const std::set<std::tuple<short, short, bool>> outside = NotesOutside(*live(), voice, range);
        if (!std::includes(outside.begin(), outside.end(), outsideBefore.begin(), outsideBefore.end()) ||
            InOneChord(*live(), voice))
            return;
        const std::vector<std::string> after = CarriedOutside(*live(), voice, range, tremoloEnds, grouped);
        std::vector<std::string> changes;
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(changes));
        for (std::string& line : changes)
            line = "gone: " + line;
        std::vector<std::string> come;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(come));
        for (const std::string& line : come)
            changes.push_back("come: " + line);
        if (!changes.empty())
            Report({"notes made chords over a rectangle and its measure passed the measure over, but what the "
                    "notes outside the rectangle carry changed:" +
                    kvtest::Joined(changes)});
    }

    // Whether every note of a voice of a measure but its grace notes stands
    // in one chord.
    static bool InOneChord(CKVMeas& meas, BYTE voice)
    {
        std::set<CKVMsg*> chords;
        bool loose = false;
        for (CKVMsg* msg : kvtest::OwnedSymbols(meas)) {
            const bool container = msg->m_byKind == MSG_BEAM || msg->m_byKind == MSG_CHORD;
            for (CKVMsg* note : container ? kvtest::OwnedSymbols(*msg) : std::vector<CKVMsg*> {msg}) {
                if (note->m_byKind != MSG_NOTE || note->m_byVoice != voice || tickmath::IsGrace(*note))
                    continue;
                if (msg->m_byKind == MSG_CHORD)
                    chords.insert(msg);
                else
                    loose = true;
            }
        }
        return !loose && chords.size() == 1;
    }

    // The notes of a voice of a measure outside a stretch of positions: their
    // places and whether they stand in a chord.
    static std::set<std::tuple<short, short, bool>> NotesOutside(CKVMeas& meas, BYTE voice,
                                                                 std::pair<short, short> range)
    {
        std::set<std::tuple<short, short, bool>> outside;
        for (CKVMsg* msg : kvtest::OwnedSymbols(meas)) {
            const bool container = msg->m_byKind == MSG_BEAM || msg->m_byKind == MSG_CHORD;
            for (CKVMsg* note : container ? kvtest::OwnedSymbols(*msg) : std::vector<CKVMsg*> {msg}) {
                if (note->m_byKind == MSG_NOTE && note->m_byVoice == voice &&
                    (note->m_nPosX < range.first || note->m_nPosX > range.second))
                    outside.insert({note->m_nPosX, note->m_nPosY, msg->m_byKind == MSG_CHORD});
            }
        }
        return outside;
    }

    // The ends, by voice and position, of the tremolos of a measure that
    // reach into a stretch of positions.
    static std::set<std::pair<BYTE, short>> TremoloEndsIn(CKVMeas& meas, std::pair<short, short> range)
    {
        auto inside = [&](short x) { return x >= range.first && x <= range.second; };
        std::set<std::pair<BYTE, short>> ends;
        for (CKVMsg* msg : kvtest::OwnedSymbols(meas)) {
            if (msg->m_byKind == MSG_TREMOLO && (inside(msg->m_nPosX) || inside(msg->m_nPosX2)))
                ends.insert({{msg->m_byVoice, msg->m_nPosX}, {msg->m_byVoice, msg->m_nPosX2}});
        }
        return ends;
    }

    // What the notes of a measure outside a stretch of positions carry, one
    // line each, in order: their places, holders and tremolo flags, the
    // kinds of their symbols but ties, slurs and tuplets (which the chords
    // of the stretch may take from them), and the tremolos between them.
    // The notes of a group of `voice` that reaches into the stretch, and
    // those at the ends of a tremolo that did (`tremoloEnds`), are the
    // stretch's to change; `grouped` gathers the group's notes, which stay
    // the stretch's when the chords leave one of them out of any group.
    static std::vector<std::string> CarriedOutside(CKVMeas& meas, BYTE voice, std::pair<short, short> range,
                                                   const std::set<std::pair<BYTE, short>>& tremoloEnds,
                                                   std::set<std::tuple<BYTE, short, short>>& grouped)
    {
        auto inside = [&](short x) { return x >= range.first && x <= range.second; };
        std::vector<std::string> carried;
        for (CKVMsg* msg : kvtest::OwnedSymbols(meas)) {
            if (msg->m_byKind == MSG_TREMOLO && !tremoloEnds.count({msg->m_byVoice, msg->m_nPosX}))
                carried.push_back("a tremolo of voice " + std::to_string(msg->m_byVoice) + " from " +
                                  std::to_string(msg->m_nPosX) + " to " + std::to_string(msg->m_nPosX2));
        }
        for (CKVMsg* msg : kvtest::OwnedSymbols(meas)) {
            const bool container = msg->m_byKind == MSG_BEAM || msg->m_byKind == MSG_CHORD;
            const bool reaches = msg->m_byKind == MSG_BEAM && msg->m_byVoice == voice && msg->m_nPosX <= range.second &&
                                 msg->m_nPosX2 >= range.first;
            for (CKVMsg* note : container ? kvtest::OwnedSymbols(*msg) : std::vector<CKVMsg*> {msg}) {
                if (note->m_byKind != MSG_NOTE)
                    continue;
                if (reaches)
                    grouped.insert({note->m_byVoice, note->m_nPosX, note->m_nPosY});
                if (reaches || inside(note->m_nPosX) || tremoloEnds.count({note->m_byVoice, note->m_nPosX}) ||
                    grouped.count({note->m_byVoice, note->m_nPosX, note->m_nPosY}))
                    continue;
                std::string kinds;
                for (CKVMsg* child : kvtest::OwnedSymbols(*note))
                    if (child->m_byKind != MSG_TIE && child->m_byKind != MSG_SLUR && child->m_byKind != MSG_TUPLET)
                        kinds += " " + std::to_string(child->m_byKind);
                carried.push_back(
                    "a note of voice " + std::to_string(note->m_byVoice) + " at " + std::to_string(note->m_nPosX) +
                    "," + std::to_string(note->m_nPosY) + " in " +
                    (container ? "a symbol of kind " + std::to_string(msg->m_byKind) : "the measure") +
                    ", tremolo flags " +
                    std::to_string(note->m_wFlag & (MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END)) + ", symbols" +
                    kinds);
            }
        }
        std::sort(carried.begin(), carried.end());
        return carried;
    }

    // A whole rest by measure number into a voice within a whole of its
    // ticks, or whole rests over a range of measures around one whose first
    // voice is, both after the host's backup. The host prepares its rest
    // after the voice's last entry, where the voice's time ends.
    void AimAtAFullVoice(std::vector<std::pair<CKVMeas*, BYTE>> voices, bool byNumber)
    {
        if (!byNumber)
            std::erase_if(voices, [](const auto& full) { return full.second != 1; });
        if (voices.empty())
            return;
        const auto [meas, voice] = Any(voices);
        int staff = -1;
        int index = -1;
        for (int s = 0; s < Staves() && staff < 0; ++s) {
            index = Master()->GetStaff(static_cast<short>(s))->GetMeasIndex(meas);
            staff = index >= 0 ? s : -1;
        }
        if (staff < 0)
            return;
        if (byNumber) {
            ++met.restsByNumber;
            Host("a whole rest of voice " + std::to_string(voice) + " added to measure " + std::to_string(index) +
                     " of staff " + std::to_string(staff) + " by its number",
                 [&, voice = voice] {
                     CKVMeas* live = Master()->GetStaff(static_cast<short>(staff))->GetMeas(index);
                     CKVMsg rest(live, POINT {EndOfVoice(*live, voice), 0}, MSG_REST, 0, DUR_WHOLE, voice, 0, 0, 0x0101,
                                 0, -1);
                     rest.UpdateRestPosY(0);
                     rest.m_nStartTime = static_cast<short>(kvtest::VoiceTicks(*live)[voice - 1U]);
                     rest.m_nPerformStart = rest.m_nStartTime;
                     Refusable("a rest added by measure number", [&] {
                         return Doc().InsertNewMsg(static_cast<short>(staff), index, &rest) == nullptr;
                     });
                 });
            return;
        }
        static constexpr unsigned char kBeatUnits[] = {1, 2, 4};
        const short first = static_cast<short>(std::max(0, index - Pick(2)));
        const short end = static_cast<short>(index + 1 + Pick(2));
        const unsigned char unit = kBeatUnits[Pick(3)];
        ++met.restsOverMeasures;
        Host("whole rests over measures " + std::to_string(first) + ".." + std::to_string(end - 1) + " beat unit " +
                 std::to_string(unit),
             [&] { Doc().InsertRestToMeas(first, end, unit); });
    }

    // The position after the last entry of a voice of a measure, a group's
    // members taken at their own, and at least the measure's end.
    static LONG EndOfVoice(CKVMeas& meas, BYTE voice)
    {
        LONG end = CKVMeas::SCALE;
        for (CKVMsg* msg : kvtest::OwnedSymbols(meas)) {
            std::vector<CKVMsg*> entries {msg};
            if (msg->m_byKind == MSG_BEAM)
                entries = kvtest::OwnedSymbols(*msg);
            for (CKVMsg* entry : entries)
                if (entry->m_byVoice == voice && tickmath::IsNoteRestChord(*entry))
                    end = std::max<LONG>(end, entry->m_nPosX + 1);
        }
        return end;
    }

    // --- Queries ----------------------------------------------------------------

    // The answers a host asks for between commands, to enable its menus and
    // show counts: the selection's contents, the undo state, the structure
    // and what each measure and note offers. Each may change nothing.
    void AskQueries()
    {
        CKVDoc& doc = Doc();
        std::vector<CKVMeas*> measures;
        std::vector<std::pair<CKVMsg*, CKVMsg*>> pairs;
        for (int st = 0; st < Staves(); ++st) {
            std::vector<CKVMsg*> notes;
            for (LONG m = 0; m < Master()->GetStaff(static_cast<short>(st))->GetMeasNum(); ++m) {
                CKVMeas* meas = Master()->GetStaff(static_cast<short>(st))->GetMeas(m);
                measures.push_back(meas);
                kvtest::AppendNotesUnder(*meas, notes);
            }
            for (size_t n = 1; n < notes.size(); ++n)
                pairs.emplace_back(notes[n - 1], notes[n]);
        }
        int first = 0;
        int last = 0;
        short beats = 0;
        short unit = 0;
        int size = 0;
        DWORD total = 0;
        CString lyricist;
        CString composer;
        CKVMsg* found = nullptr;
        const std::vector<std::pair<const char*, std::function<void()>>> queries {
            {"GetEnableOctaveOnSelNote",
             [&] {
                 short up = 0;
                 short down = 0;
                 for (int voice = 0; voice <= 2; ++voice)
                     doc.GetEnableOctaveOnSelNote(voice, &up, &down);
             }},
            {"GetSelMsgCount and GetSelNote",
             [&] {
                 for (int i = 0, n = doc.GetSelMsgCount(); i < n; ++i)
                     doc.GetSelNote(i, 0);
                 for (short r = 0; doc.m_pSelRectArray && r < doc.m_pSelRectArray->GetSize(); ++r)
                     doc.GetSelMsgCount(r);
             }},
            {"IsNoteOnSel, IsRestOnSel and IsBeamOnSel",
             [&] {
                 for (int voice = 0; voice <= 2; ++voice) {
                     doc.IsNoteOnSel(0, voice, &found);
                     doc.IsRestOnSel(0, voice, &found);
                     doc.IsBeamOnSel(0, voice, &found);
                 }
             }},
            {"the selected measures and staves",
             [&] {
                 doc.GetSelMeasCount();
                 doc.GetSelMeasNumRange(first, last);
                 doc.GetSelMeasNumRangeInOssia(first, last);
                 doc.GetSelStaffNumRange(first, last);
                 for (int i = 0, n = doc.GetSelStavesCount(0); i < n; ++i)
                     doc.GetSelStaffNum(i);
                 for (int st = 0; st < Staves(); ++st) {
                     doc.GetStaffSelStatus(st, 0);
                     doc.IsStaffSelected(static_cast<short>(st));
                 }
                 doc.GetMeasCountOnSelBlock();
             }},
            {"the selection's menu states",
             [&] {
                 doc.IsSelected();
                 doc.IsSelectAllPages();
                 doc.IsOssiaSelected();
                 doc.IsEnableStaffHide();
                 doc.IsStaffVisible();
                 doc.IsSelChanged();
             }},
            {"the undo menu states",
             [&] {
                 doc.IsMultiEnableUndo();
                 doc.IsMultiEnableRedo();
                 doc.IsReqBackup();
                 doc.IsUndoEnableMeasDel(0, Measures() - 1, 0);
                 doc.IsUndoEnablePageDel(0, Pages() - 1);
                 doc.IsUndoEnableStaffDel(0, Staves() - 1, 0);
                 doc.IsRestComp(1, 0);
                 doc.IsRestComp(0, 0);
             }},
            {"the counts",
             [&] {
                 doc.GetMeasCount(0, 0);
                 doc.GetMeasCount(0, 1);
                 doc.GetMeasCountInOssia();
                 doc.GetStavesCount(0);
                 doc.GetPageNum();
                 doc.GetCurrentPageNum();
                 doc.GetBlockCountOnCurrentPage();
                 doc.GetMeasCountOnCurrentBlock();
                 doc.GetCurrentMeasNum();
                 doc.GetCurrentStaffNum();
                 doc.GetMemorySize(total);
                 doc.GetTittle(lyricist, composer);
             }},
            {"what each staff and measure offers",
             [&] {
                 for (int st = 0; st < Staves(); ++st) {
                     doc.GetStaffViewAttr(static_cast<short>(st), size);
                     doc.GetStaffName(st, 0);
                     for (int m = 0; m < Measures(); ++m) {
                         doc.GetMeasure(m, st, 0);
                         doc.GetMeasViewAttr(static_cast<short>(st), static_cast<short>(m));
                     }
                 }
                 for (int m = 0; m < Measures(); ++m)
                     doc.GetMeasPak(m, beats, unit);
                 for (CKVMeas* meas : measures) {
                     CKVBlock* block = doc.GetBlockByMeas(meas);
                     if (block)
                         doc.GetChordPos(block, meas);
                 }
             }},
            {"GetHeadWidth and IsEnableBindByTie",
             [&] {
                 for (const auto& [a, b] : pairs) {
                     doc.GetHeadWidth(a);
                     doc.GetHeadWidth(a->m_byKind);
                     doc.IsEnableBindByTie(a, b, 0);
                 }
             }},
        };
        for (const auto& [name, ask] : queries) {
            const std::vector<std::string> changes = kvtest::QueryChanges(doc, ask);
            std::vector<std::string> problems;
            for (const std::string& what : changes)
                problems.push_back(std::string(name) + " changed " + what);
            Report(problems);
        }
    }

    // --- Music that must stay what it is ------------------------------------------

    // Now and then, besides the step's command, its choices drawn from a
    // stream of their own: a command that changes how the music is written
    // and must keep what it sounds (beams by beats, the selected measures'
    // tuplets made again with automatic beams, beams broken, chords named,
    // a voice changed there and back, the natural spacing of a column,
    // spacing by time), one that spaces a measure unevenly as a user's edits
    // do (a note deleted from the middle of a measure or at the caret, a
    // note entered at the caret), so that the copies, pastes and drops that
    // follow carry such music, or a grace note entered before a note; each
    // entry and delete must leave every other grace note leading into its
    // note.
    void MusicStep()
    {
        std::mt19937* const commands = draws;
        draws = &music;
        if (Chance(60)) {
            SelectNothing();
            AddRecord();
        }
        const int voice = Chance(80) ? 1 : 2;
        switch (Pick(11)) {
        case 8:
            GraceBeforeANote(static_cast<BYTE>(voice));
            break;
        case 9:
            DeleteAtTheCaret();
            break;
        case 10:
            EnterAtTheCaret(static_cast<BYTE>(voice));
            break;
        case 0:
            Host("beams by beats voice " + std::to_string(voice), [&] {
                KeepsMusic("beams by beats", true, [&] { Doc().BindByBeamBeat(voice, 2, 0); });
            });
            break;
        case 1:
            Note("the selected measures' tuplets made again voice " + std::to_string(voice));
            Run([&] {
                HostSelectionStep();
                KeepsMusic("making the tuplets again", true,
                           [&] { Doc().SelMeasTuplet(static_cast<unsigned char>(voice)); });
            });
            break;
        case 2: {
            const short mode = static_cast<short>(Pick(3));
            OwnStepKeepsMusic("beams broken at the selection voice " + std::to_string(voice) + " mode " +
                                  std::to_string(mode),
                              "breaking beams", [&] { Doc().MakeSubBeam(static_cast<short>(voice), mode); });
            break;
        }
        case 3:
            NameTheChords();
            break;
        case 4:
            VoiceThereAndBack(static_cast<BYTE>(voice));
            break;
        case 5:
            DeleteAMiddleNote();
            break;
        case 6: {
            const int first = Pick(std::max(1, Measures()));
            const int math = Pick(2);
            const std::string what = math ? "spacing a column by time" : "spacing a column naturally";
            Host(std::string(math ? "space by time" : "space naturally") + " the column of measure " +
                     std::to_string(first),
                 [&] {
                     SpacingKeepsMusic(what, [&] {
                         KeepsAccidentals(what, "", [&] { Doc().SetNoteSpace(math, first, first, 0, 0, 1); });
                     });
                 });
            break;
        }
        default:
            Note("space the selection by time voice " + std::to_string(voice));
            Run([&] {
                Doc().ResetBackup();
                SpacingKeepsMusic("spacing the selection by time", [&] {
                    KeepsAccidentals("spacing the selection by time", "",
                                     [&] { Doc().NoteSpaceOrder(static_cast<unsigned char>(voice)); });
                });
            });
            break;
        }
        draws = commands;
    }

    // A command that opens its own undo step and changes only how the music
    // is written.
    void OwnStepKeepsMusic(const std::string& step, const std::string& what, const std::function<void()>& command)
    {
        Note(step);
        Run([&] {
            Doc().ResetBackup();
            KeepsMusic(what, false, command);
        });
    }

    // The chord names of the first staff made anew, which changes no note.
    void NameTheChords()
    {
        Note("name the chords of the first staff");
        Run([&] {
            CKVAutoCodeName& namer = Doc().m_AutoCodeName;
            if (!namer.Open(&Doc()))
                return;
            KeepsMusic("naming chords", false, [&] { namer.Process(0); });
            namer.Close();
        });
    }

    // --- Pitches ------------------------------------------------------------------

    // Now and then, besides the step's command, its choices drawn from a
    // stream of their own: the selection moved by an interval, a key change
    // over a few measures of a staff, transposing or not, a respelling of
    // the selection, or a nudge up and back down. The judge of spelling
    // checks each; after the nudges every tie over a bar line whose notes
    // sound their keys again is a tie again.
    void PitchStep()
    {
        std::mt19937* const commands = draws;
        draws = &pitches;
        if (Chance(60)) {
            SelectNothing();
            AddRecord();
        }
        const int voice = Chance(80) ? 1 : Pick(3);
        switch (Pick(4)) {
        case 0:
            MoveByAnInterval(voice);
            break;
        case 1:
            ChangeTheKey();
            break;
        case 2: {
            const short direction = static_cast<short>(1 + Pick(3));
            Note("respell " + std::to_string(direction) + " voice " + std::to_string(voice));
            Run([&] {
                Doc().ResetBackup();
                Doc().ChangeAccidental(voice, direction);
            });
            break;
        }
        default:
            NudgeThereAndBack(voice);
            break;
        }
        draws = commands;
    }

    void MoveByAnInterval(int voice)
    {
        struct Interval {
            const char* name;
            short quality;
            short steps;
            short octaves;
        };
        static constexpr Interval kIntervals[] = {{"an augmented unison", 4, 0, 0},
                                                  {"a minor second", 2, 1, 0},
                                                  {"a step", 0, 1, 0},
                                                  {"an octave", 0, 0, 1}};
        const Interval& interval = kIntervals[Pick(4)];
        const int up = Pick(2);
        Note(std::string("move the selection ") + (up ? "up " : "down ") + interval.name + " voice " +
             std::to_string(voice));
        Run([&] {
            Doc().ResetBackup();
            Doc().ChangePitchSelNote(voice, up, interval.quality, interval.steps, interval.octaves);
        });
    }

    void ChangeTheKey()
    {
        if (Staves() == 0 || Measures() == 0)
            return;
        const int staff = Pick(Staves());
        const int first = Pick(Measures());
        const int last = std::min(Measures() - 1, first + Pick(4));
        const BYTE type = Chance(50) ? CKVMeas::KEY_SHARPS : CKVMeas::KEY_FLATS;
        const int count = Pick(6);
        DWORD flags = 0;
        if (Chance(70))
            flags = CKVMeas::KEYCHG_TRANSPOSE | (Chance(50) ? CKVMeas::KEYCHG_UP : 0);
        Host("key of " + std::to_string(count) + (type == CKVMeas::KEY_SHARPS ? " sharps" : " flats") +
                 " over measures " + std::to_string(first) + ".." + std::to_string(last) + " of staff " +
                 std::to_string(staff) + " flags " + std::to_string(flags),
             [&] { Doc().ChangeKeySignature(first, last, staff, type, count, flags, -1, 0); });
    }

    // A tie over a bar line that the tie rule allows, by where its two
    // notes stand and the key they hold. (A file may tie notes the rule
    // does not: a later note than the first of the next measure. The first
    // judgement of a nudge makes such a tie a slur for good.)
    struct TieOverBar {
        int staff;
        LONG meas;
        short fromX;
        short toX;
        BYTE voice;
        int key;
        auto operator<=>(const TieOverBar&) const = default;
    };

    std::set<TieOverBar> TiesOverBars()
    {
        std::set<TieOverBar> ties;
        for (int st = 0; st < Staves(); ++st) {
            CKVStaff* staff = Master()->GetStaff(static_cast<short>(st));
            for (LONG m = 1; m < staff->GetMeasNum(); ++m) {
                std::vector<CKVMsg*> notes;
                kvtest::AppendNotesUnder(*staff->GetMeas(m), notes);
                for (CKVMsg* end : notes) {
                    if (!(end->m_wFlag & MSGFLAG_TIE_END))
                        continue;
                    for (CKVMsg* link : tickmath::LiveChildren(*end)) {
                        CKVMsg* start = link->m_byKind == MSG_TIE && static_cast<DWORD>(link->m_lHeight) == end->m_dwMsgId
                                            ? tickmath::Resolve(*end, link->m_dwWord)
                                            : nullptr;
                        if (start && tickmath::MeasureOf(start) == staff->GetMeas(m - 1) &&
                            (start->m_wFlag & MSGFLAG_TIE_START) && Doc().IsEnableBindByTie(start, end, 0))
                            ties.insert({st, m, start->m_nPosX, end->m_nPosX, end->m_byVoice, end->GetMidiKey()});
                    }
                }
            }
        }
        return ties;
    }

    // Whether a note of the voice stands at x in the measure with the key.
    bool HoldsNote(int staff, LONG meas, short x, BYTE voice, int key)
    {
        std::vector<CKVMsg*> notes;
        kvtest::AppendNotesUnder(*Master()->GetStaff(static_cast<short>(staff))->GetMeas(meas), notes);
        return std::any_of(notes.begin(), notes.end(), [&](CKVMsg* n) {
            return n->m_nPosX == x && n->m_byVoice == voice && n->GetMidiKey() == key;
        });
    }

    // The selection nudged up, then down again: every tie over a bar line
    // whose two notes are back at their keys is a tie again.
    void NudgeThereAndBack(int voice)
    {
        Note("nudge up and back down voice " + std::to_string(voice));
        const std::set<TieOverBar> before = TiesOverBars();
        const std::vector<Selected> selected = SelectionNow();
        const bool allPages = Doc().m_bSelectAllPages != 0;
        Run([&] {
            HostSelectionStep();
            Doc().DetailMsgMoveUpDown(voice, 3);
        });
        SelectAgain(selected, allPages);
        Run([&] {
            HostSelectionStep();
            Doc().DetailMsgMoveUpDown(voice, 4);
        });
        const std::set<TieOverBar> after = TiesOverBars();
        std::vector<std::string> problems;
        for (const TieOverBar& tie : before) {
            if (after.count(tie) || tie.staff >= Staves() || tie.meas >= Measures() ||
                !HoldsNote(tie.staff, tie.meas - 1, tie.fromX, tie.voice, tie.key) ||
                !HoldsNote(tie.staff, tie.meas, tie.toX, tie.voice, tie.key))
                continue;
            problems.push_back("a nudge up and back down left no tie from staff " + std::to_string(tie.staff) +
                               " measure " + std::to_string(tie.meas - 1) + " x " + std::to_string(tie.fromX) +
                               " into measure " + std::to_string(tie.meas) + " x " + std::to_string(tie.toX) +
                               " voice " + std::to_string(tie.voice) + " at " + kvtest::KeyName(tie.key));
        }
        Report(problems);
    }

    // A selection record as a user makes it again: by the page, block,
    // staff and measure numbers it names.
    struct Selected {
        short kind;
        int page;
        int block;
        int staff;
        LONG meas;
        RECT rect;
    };

    std::vector<Selected> SelectionNow()
    {
        std::vector<Selected> records;
        for (int i = 0; i < Doc().m_pSelRectArray->GetSize(); ++i) {
            const SelRect* r = static_cast<SelRect*>(Doc().m_pSelRectArray->GetAt(i));
            Selected one {r->nKind, -1, -1, -1, -1, r->rect};
            for (int p = 0; p < Pages(); ++p) {
                CKVPage* page = Doc().GetPage(static_cast<short>(p));
                one.page = page == r->pPage ? p : one.page;
                for (short b = 0; b < page->GetBlockNum(); ++b)
                    if (page->GetBlock(b) == r->pBlock) {
                        one.page = p;
                        one.block = b;
                    }
            }
            one.staff = r->pStaff ? MasterStaffIndex(r->pStaff) : (r->pMeas ? MasterStaffOf(r->pMeas) : -1);
            one.meas = r->pMeas && one.staff >= 0 ? Master()->GetStaff(static_cast<short>(one.staff))->GetMeasIndex(r->pMeas)
                                                  : -1;
            records.push_back(one);
        }
        return records;
    }

    int MasterStaffIndex(CKVStaff* staff)
    {
        for (short st = 0; st < Staves(); ++st)
            if (Master()->GetStaff(st) == staff)
                return st;
        return -1;
    }

    // The check's undo and redo may have dropped the selection between the
    // two halves of a command there and back; the user selects the same
    // again.
    void SelectAgain(const std::vector<Selected>& selected, bool allPages)
    {
        if (Doc().m_pSelRectArray->GetSize() == static_cast<int>(selected.size()) &&
            (Doc().m_bSelectAllPages != 0) == allPages)
            return;
        Reselect(selected);
        if (allPages)
            Doc().SelectAllPages();
    }

    void Reselect(const std::vector<Selected>& records)
    {
        SelectNothing();
        for (Selected one : records) {
            CKVPage* page = one.page >= 0 && one.page < Pages() ? Doc().GetPage(static_cast<short>(one.page)) : nullptr;
            CKVBlock* block = page && one.block >= 0 && one.block < page->GetBlockNum()
                                  ? page->GetBlock(static_cast<short>(one.block))
                                  : nullptr;
            CKVStaff* staff = one.staff >= 0 && one.staff < Staves() ? Master()->GetStaff(static_cast<short>(one.staff))
                                                                     : nullptr;
            CKVMeas* meas = staff && one.meas >= 0 && one.meas < staff->GetMeasNum() ? staff->GetMeas(one.meas) : nullptr;
            if (one.kind == SelRect::kRect && page) {
                Doc().JumpToPage(one.page);
                Doc().AddSelRect(SelRect::kRect, &one.rect, nullptr, nullptr, nullptr);
            } else if (one.kind == SelRect::kMeas && meas) {
                Doc().AddSelRect(SelRect::kMeas, &one.rect, meas, nullptr, block ? block : Doc().GetBlockByMeas(meas));
            } else if (one.kind == SelRect::kBlockStaff && staff && block) {
                Doc().AddSelRect(SelRect::kBlockStaff, &one.rect, nullptr, staff, block);
            } else if (one.kind == SelRect::kStaff && staff) {
                Doc().AddSelRect(SelRect::kStaff, nullptr, nullptr, staff, nullptr);
            }
        }
    }

    // A note, rest or chord of the staves, with the page and block that
    // show it and its index there; false when none is shown.
    bool AnyShownSymbol(CKVMsg*& symbol, Shown& shown, bool notesOnly)
    {
        std::vector<CKVMsg*> symbols;
        for (int st = 0; st < Staves(); ++st) {
            CKVStaff* staff = Master()->GetStaff(static_cast<short>(st));
            for (const auto& [where, line] : kvtest::MusicOfStaff(*staff, false, st))
                for (const kvtest::Sounded& s : line)
                    if (!s.grace && (!notesOnly || !s.rest))
                        if (CKVMsg* msg = tickmath::Resolve(*staff->GetMeas(std::get<2>(where)), s.id))
                            symbols.push_back(msg);
        }
        if (symbols.empty())
            return false;
        symbol = Any(symbols);
        return ShownAt(tickmath::MeasureOf(symbol), shown);
    }

    // A grace eighth entered with the mouse just left of a note or chord,
    // which the spacing after the entry places before it.
    void GraceBeforeANote(BYTE voice)
    {
        CKVMsg* note = nullptr;
        Shown shown;
        CRect handle;
        if (!AnyShownSymbol(note, shown, true) ||
            !selhit::HandleOnPage(*shown.block, shown.meas, shown.staff, *tickmath::MeasureOf(note), *note, handle))
            return;
        Doc().JumpToPage(shown.page);
        const POINT p {handle.left - 3, (handle.top + handle.bottom) / 2};
        Note("a grace note entered with the mouse at " + std::to_string(p.x) + "," + std::to_string(p.y) +
             " voice " + std::to_string(voice));
        // The grace note goes into the measure nearest the point, on the
        // staff next to the note's where the note stands far off its own.
        CKVBlock* block = Doc().m_pCurBlock;
        CKVMeas* under = block ? block->GetNearMeasFromPoint(p, nullptr, nullptr, nullptr) : nullptr;
        const std::string own = OwnStaffOf(under ? *under : *tickmath::MeasureOf(note));
        Run([&] {
            KeepsGraceLeads("a grace note entered with the mouse", [&] {
                KeepsAccidentals("a grace note entered with the mouse", own, [&] {
                    Doc().InsertNewNoteMsg(p, MSG_NOTE, 1, DUR_EIGHTH, voice, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1);
                });
            });
        });
    }

    // A note, rest or chord deleted at the caret put on it.
    void DeleteAtTheCaret()
    {
        CKVMsg* symbol = nullptr;
        Shown shown;
        if (!AnyShownSymbol(symbol, shown, false) || !CursorOn(tickmath::MeasureOf(symbol), "a note of"))
            return;
        const short voice = symbol->m_byVoice;
        Doc().m_nCaretPos = symbol->m_nPosX;
        Note("delete at caret " + std::to_string(symbol->m_nPosX) + " voice " + std::to_string(voice));
        Run([&] {
            Doc().ResetBackup();
            KeepsGraceLeads("a delete at the caret", [&] {
                KeepsTremoloPairs("a delete at the caret", [&] {
                    Refusable("a delete at the caret",
                              [&] { return Doc().DeleteMsgOnCaret(voice, 0, 0, 0) == 0; });
                });
            });
        });
    }

    // A quarter or eighth entered at the caret of a measure, which the
    // column's spacing then places.
    void EnterAtTheCaret(BYTE voice)
    {
        if (Measures() == 0)
            return;
        const int number = 1 + Pick(Measures());
        Doc().JumpToMeas(number);
        if (!Doc().m_pCurMeas)
            return;
        Doc().m_nCaretPos = static_cast<short>(Pick(5) * 64);
        const BYTE code = Chance(50) ? DUR_QUARTER : DUR_EIGHTH;
        const short y = static_cast<short>(4 * (Pick(5) - 2));
        Note("enter at the caret of measure " + std::to_string(number) + " at " + std::to_string(Doc().m_nCaretPos) +
             " voice " + std::to_string(voice));
        const std::string own = OwnStaffOf(*Doc().m_pCurMeas);
        Run([&] {
            KeepsGraceLeads("a note entered at the caret", [&] {
                KeepsAccidentals("a note entered at the caret", own, [&] {
                    CKVMsg tmpl(Doc().m_pCurMeas, POINT {Doc().m_nCaretPos, y}, MSG_NOTE, 1, code, voice, 0, 0, 0,
                                0, 0);
                    Doc().InsertNoteMsgInCurrentMeas(&tmpl, 0, 1, 0, 0, 1, nullptr);
                });
            });
        });
    }

    // The selection's notes of a voice moved to a voice no measure uses and
    // back: every voice sounds as it did, every key kept.
    void VoiceThereAndBack(BYTE voice)
    {
        std::set<int> used;
        for (const auto& [where, line] : kvtest::MusicOf(Doc()))
            used.insert(std::get<3>(where));
        int spare = 3;
        while (spare <= CKVMeas::VOICES && used.count(spare))
            ++spare;
        if (spare > CKVMeas::VOICES)
            return;
        Note("voice " + std::to_string(voice) + " to " + std::to_string(spare) + " and back");
        const kvtest::Music before = kvtest::MusicOf(Doc());
        const std::vector<Selected> selected = SelectionNow();
        const bool allPages = Doc().m_bSelectAllPages != 0;
        Run([&] {
            Doc().ResetBackup();
            Doc().ChangeVoice(voice, spare);
        });
        SelectAgain(selected, allPages);
        Run([&] {
            Doc().ResetBackup();
            Doc().ChangeVoice(spare, voice);
        });
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(before, kvtest::MusicOf(Doc())))
            problems.push_back("a voice changed there and back changed the music: " + change);
        Report(problems);
    }

    // A note from between two others of its voice and measure, deleted by a
    // rectangle around it: the notes after it keep their places and start
    // earlier, as after any delete.
    void DeleteAMiddleNote()
    {
        std::vector<CKVMsg*> middles;
        for (int st = 0; st < Staves(); ++st) {
            CKVStaff* staff = Master()->GetStaff(static_cast<short>(st));
            for (LONG m = 0; m < staff->GetMeasNum(); ++m) {
                std::vector<CKVMsg*> notes;
                kvtest::AppendNotesUnder(*staff->GetMeas(m), notes);
                std::erase_if(notes, [](CKVMsg* n) {
                    return tickmath::IsGrace(*n) || (n->m_wFlag & MSGFLAG_CHORD_MEMBER) ||
                           (n->m_pParent && n->m_pParent->m_byObjKind == OBJ_MSG &&
                            static_cast<CKVMsg*>(n->m_pParent)->m_byKind == MSG_CHORD);
                });
                std::stable_sort(notes.begin(), notes.end(),
                                 [](CKVMsg* a, CKVMsg* b) { return a->m_nPosX < b->m_nPosX; });
                for (size_t i = 1; i + 1 < notes.size(); ++i)
                    middles.push_back(notes[i]);
            }
        }
        if (middles.empty())
            return;
        CKVMsg* note = Any(middles);
        const unsigned char voice = note->m_byVoice;
        if (!SelectAround(note, "a note from the middle of its measure"))
            return;
        Note("delete the selection voice " + std::to_string(voice));
        Run([&] {
            Doc().ResetBackup();
            KeepsGraceLeads("deleting a note from the middle of a measure", [&] {
                Refusable("deleting the selection", [&] { return Doc().DeleteMsgOnSelRect(voice) == 0; });
            });
        });
    }

    // --- Clefs, keys, staves and measures -------------------------------------------

    // Now and then, besides the step's command, its choices drawn from a
    // stream of their own: a clef change put into a measure (in its middle,
    // at its start or in its header), a measure's clef changed or the clef
    // in force brought up to date, a clef change taken away; a note dragged
    // a step up or down and back; a key drawn over measures that have none,
    // or the drawn keys taken away; a staff split by key or by voice, or
    // retyped and back; rests compressed into multi-measure rests, or
    // expanded again; bar lines, endings and measure widths set, or every
    // block's measures spread evenly; a column moved by place or by time; a
    // tie or slur deleted, or one note of a chord. Each checks what it must
    // keep (see each); the step's judge of spelling, undo and reload checks
    // run after every one.
    void NotationStep()
    {
        std::mt19937* const commands = draws;
        draws = &notation;
        if (Staves() > 0 && Measures() > 0) {
            switch (Pick(15)) {
            case 0:
                InsertAClef();
                break;
            case 1:
                ChangeAMeasuresClef();
                break;
            case 2:
                DeleteAClefChange();
                break;
            case 3:
                DragANoteAndBack();
                break;
            case 4:
                DrawACustomKey();
                break;
            case 5:
                TakeAwayDrawnKeys();
                break;
            case 6:
                SplitAStaff();
                break;
            case 7:
                RetypeAStaffAndBack();
                break;
            case 8:
                CompressOrExpandRests();
                break;
            case 9:
                SetBarLines();
                break;
            case 10:
                SetAnEnding();
                break;
            case 11:
                SetWidths();
                break;
            case 12:
                MoveAColumn();
                break;
            case 13:
                DeleteATieOrSlur();
                break;
            default:
                DeleteANoteOfAChord();
                break;
            }
        }
        draws = commands;
    }

    // A measure of a master staff; null when there is none.
    CKVMeas* MasterMeas(int staff, LONG index)
    {
        CKVStaff* shown = staff >= 0 && staff < Staves() ? Master()->GetStaff(static_cast<short>(staff)) : nullptr;
        return shown && index >= 0 && index < shown->GetMeasNum() ? shown->GetMeas(index) : nullptr;
    }

    static std::string MeasureNamed(int staff, LONG index)
    {
        return "measure " + std::to_string(index) + " of staff " + std::to_string(staff);
    }

    // The measures first to last of a master staff, by the names the judge
    // of spelling gives them ("staff 1 measure 4").
    static std::function<bool(const std::string&)> MeasuresOf(int staff, LONG first, LONG last)
    {
        return [staff, first, last](const std::string& measure) {
            int s = -1;
            long m = -1;
            return std::sscanf(measure.c_str(), "staff %d measure %ld", &s, &m) == 2 && s == staff && m >= first &&
                   m <= last;
        };
    }

    // The last measure a run of measures can reach.
    static constexpr LONG kStaffEnd = std::numeric_limits<LONG>::max();

    static bool NoMeasure(const std::string&) { return false; }

    static bool InAChord(const CKVMsg& note)
    {
        return (note.m_wFlag & MSGFLAG_CHORD_MEMBER) ||
               (note.m_pParent && note.m_pParent->m_byObjKind == OBJ_MSG &&
                static_cast<const CKVMsg*>(note.m_pParent)->m_byKind == MSG_CHORD);
    }

    // A command that writes the music otherwise and must keep what every
    // voice plays, and every accidental the user wrote outside the measures
    // it spells again (`touched`).
    void KeepsMusicAndAccidentals(const std::string& what, const std::function<bool(const std::string&)>& touched,
                                  const std::function<void()>& command)
    {
        KeepsMusic(what, false, [&] { KeepsAccidentalsBeyond(what, touched, command); });
    }

    // --- Clefs

    // A clef change: in the middle of a measure, at its start (just right of
    // its header) or in its header, where it is the clef the measure starts
    // with (the staff's at its first measure). Each note moves its step, not
    // its sound: its key, start and tie stay, and the measures the new clef
    // reaches are spelled again. Refused, with nothing changed, on a drum
    // staff past its start and in a measure that can take no more symbols.
    void InsertAClef()
    {
        const int staff = Pick(Staves());
        const LONG index = Pick(Measures());
        const short clef = static_cast<short>(1 + Pick(7));
        const int where = Pick(3);
        CKVMeas* meas = MasterMeas(staff, index);
        if (!meas)
            return;
        static constexpr const char* kWhere[] = {"in the middle of", "at the start of", "in the header of"};
        const int x = where == 0   ? meas->MeasXToAbsX(static_cast<short>(32 + Pick(192)), MSG_CLEF)
                      : where == 1 ? meas->m_nHeaderWidth + 1
                                   : 0;
        Host("clef " + std::to_string(clef) + " " + kWhere[where] + " " + MeasureNamed(staff, index) + " at " +
                 std::to_string(x),
             [&] {
                 KeepsMusicAndAccidentals("a clef change", MeasuresOf(staff, index, kStaffEnd), [&] {
                     Refusable("a clef change", [&] {
                         return Doc().InsertNewClefMsg(MasterMeas(staff, index), clef, x) == 0;
                     });
                 });
             });
    }

    // A measure's clef changed in its header or from a place in its middle
    // on (the measures after it change), or the clef in force brought up to
    // date from a measure to the staff's end, which backs up each measure
    // itself. The music stays, as for a clef change.
    void ChangeAMeasuresClef()
    {
        const int staff = Pick(Staves());
        const LONG index = Pick(Measures());
        CKVMeas* meas = MasterMeas(staff, index);
        if (!meas)
            return;
        if (Chance(30)) {
            Note("the clef in force brought up to date from " + MeasureNamed(staff, index));
            Run([&] {
                Doc().ResetBackup();
                KeepsMusicAndAccidentals("a clef brought up to date", MeasuresOf(staff, index, kStaffEnd),
                                         [&] { Doc().UpdateClefType(MasterMeas(staff, index)); });
            });
            return;
        }
        const short clef = static_cast<short>(1 + Pick(7));
        const int x = Chance(50) ? 0 : meas->MeasXToAbsX(static_cast<short>(32 + Pick(192)), MSG_CLEF);
        Host("the clef of " + MeasureNamed(staff, index) + " made " + std::to_string(clef) + " at " +
                 std::to_string(x),
             [&] {
                 KeepsMusicAndAccidentals("a measure's clef changed", MeasuresOf(staff, index, kStaffEnd), [&] {
                     Refusable("a measure's clef change", [&] {
                         return Doc().UpdateClefType(MasterMeas(staff, index), clef, x) == 0;
                     });
                 });
             });
    }

    // A clef change taken away, which opens its own step: the clef in force
    // before it rules again, and the music stays.
    void DeleteAClefChange()
    {
        struct Found {
            int staff;
            LONG meas;
            short child;
        };
        std::vector<Found> found;
        for (int st = 0; st < Staves(); ++st)
            for (LONG m = 0; m < Measures(); ++m)
                if (CKVMeas* meas = MasterMeas(st, m))
                    for (short i = 0; i < meas->GetMsgNum(); ++i)
                        if (CKVMsg* child = meas->GetMsg(i); child && child->m_byKind == MSG_CLEF)
                            found.push_back({st, m, i});
        if (found.empty())
            return;
        const Found at = Any(found);
        CKVMsg* change = MasterMeas(at.staff, at.meas)->GetMsg(at.child);
        Note("take away the clef change at " + std::to_string(change->m_nPosX) + " of " +
             MeasureNamed(at.staff, at.meas));
        Run([&] {
            KeepsMusicAndAccidentals("taking a clef change away", MeasuresOf(at.staff, at.meas, kStaffEnd),
                                     [&] { Doc().UpdateDelClefType(change); });
        });
    }

    // --- Keys and dragged notes

    // A tie or slur of a note: the ids of its two notes, and whether it is
    // a tie.
    struct Linked {
        DWORD first;
        DWORD second;
        bool tie;
    };

    static std::vector<Linked> LinksOf(CKVMsg& note)
    {
        std::vector<Linked> links;
        for (CKVMsg* link : tickmath::LiveChildren(note))
            if (tickmath::IsTieOrSlur(*link))
                links.push_back({link->m_dwWord, static_cast<DWORD>(link->m_lHeight), link->m_byKind == MSG_TIE});
        return links;
    }

    // What a voice plays once the ties and slurs `before` of the note `id`
    // are judged anew: each pair of notes whose tie the tie rule gave or took
    // ties its first note on, or no longer. One pair may hold a tie and a
    // slur both, so a pair is read as tied while any of its links is a tie.
    void RejudgedLinks(kvtest::Music& music, DWORD id, const std::vector<Linked>& before)
    {
        const std::vector<CKVMsg*> live = StaffNotes();
        const auto note = std::find_if(live.begin(), live.end(), [&](CKVMsg* n) { return n->m_dwMsgId == id; });
        if (note == live.end())
            return;
        const auto pairOf = [](const Linked& a, const Linked& b) { return a.first == b.first && a.second == b.second; };
        const auto known = [&](const std::vector<Linked>& links, const Linked& pair) {
            return std::any_of(links.begin(), links.end(), [&](const Linked& l) { return pairOf(l, pair); });
        };
        const auto tied = [&](const std::vector<Linked>& links, const Linked& pair) {
            return std::any_of(links.begin(), links.end(), [&](const Linked& l) { return l.tie && pairOf(l, pair); });
        };
        const std::vector<Linked> links = LinksOf(**note);
        for (const Linked& now : links) {
            const bool tiedNow = tied(links, now);
            CKVMsg* first = tickmath::Resolve(**note, now.first);
            CKVMsg* second = tickmath::Resolve(**note, now.second);
            if (!known(before, now) || tied(before, now) == tiedNow || !first || !second ||
                (Doc().IsEnableBindByTie(first, second, 0) != 0) != tiedNow)
                continue;
            TieOn(music, now.first, first->GetMidiKey(), (first->m_wFlag & MSGFLAG_TIE_START) != 0);
        }
    }

    // Whether a note that ended a tie ends none now, the tie rule refusing
    // each pair it ended, as the ties `before` of it name them.
    bool UntiedByTheRule(CKVMsg& note, const std::vector<Linked>& before)
    {
        if (note.m_wFlag & MSGFLAG_TIE_END)
            return false;
        bool ended = false;
        for (const Linked& link : before) {
            if (!link.tie || link.second != note.m_dwMsgId)
                continue;
            ended = true;
            CKVMsg* first = tickmath::Resolve(note, link.first);
            if (first && Doc().IsEnableBindByTie(first, &note, 0) != 0)
                return false;
        }
        return ended;
    }

    // Whether a note a slur led into before is now tied on from that slur's
    // first note, whose key it took.
    bool HeldOnFromASlur(CKVMsg& note, const std::vector<Linked>& before)
    {
        if (!(note.m_wFlag & MSGFLAG_TIE_END))
            return false;
        for (const Linked& link : before) {
            if (link.tie || link.second != note.m_dwMsgId)
                continue;
            CKVMsg* first = tickmath::Resolve(note, link.first);
            if (first && first->GetMidiKey() == note.GetMidiKey())
                return true;
        }
        return false;
    }

    // Whether a note may read, from where it stands, a key the accidental of
    // another note there writes: a note at its place and step, which the
    // measure's order cannot tell from it, may come first in the tree's
    // order and give the accidental in force.
    bool ReadsANeighbourAccidental(DWORD id, int key)
    {
        const std::map<DWORD, kvtest::StepPlace> places = kvtest::StepPlaces(Doc());
        const auto own = places.find(id);
        if (own == places.end())
            return false;
        for (const auto& [other, place] : places) {
            const int code = kvpitch::AccidentalCodeOf(place.accidental);
            if (other != id && place.measure == own->second.measure && place.x == own->second.x &&
                place.natural == own->second.natural && code != ACCI_NONE &&
                place.natural + kvpitch::AccidentalShift(code) == key)
                return true;
        }
        // Nor can it tell apart the notes that wrote the accidental in force
        // at its step last before it: one that writes nothing may read any
        // of theirs.
        if (kvpitch::AccidentalCodeOf(own->second.accidental) != ACCI_NONE)
            return false;
        const std::vector<DWORD>& before = own->second.before;
        for (auto earlier = before.rbegin(); earlier != before.rend(); ++earlier) {
            const auto writer = places.find(*earlier);
            if (writer == places.end() || kvpitch::AccidentalCodeOf(writer->second.accidental) == ACCI_NONE)
                continue;
            std::set<int> written;
            for (const auto& [other, place] : places) {
                const int code = kvpitch::AccidentalCodeOf(place.accidental);
                if (place.measure == writer->second.measure && place.x == writer->second.x &&
                    place.start == writer->second.start && place.natural == own->second.natural && code != ACCI_NONE)
                    written.insert(code);
            }
            return written.size() > 1 && std::any_of(written.begin(), written.end(), [&](int code) {
                       return own->second.natural + kvpitch::AccidentalShift(code) == key;
                   });
        }
        return false;
    }

    // What a voice plays with the key of a note other than it was.
    static void Rekeyed(kvtest::Music& music, DWORD note, int was, int now)
    {
        for (auto& [where, line] : music)
            for (kvtest::Sounded& s : line)
                if (std::find(s.notes.begin(), s.notes.end(), note) != s.notes.end())
                    for (auto& held : s.keys)
                        if (held.first == was)
                            held.first = now;
    }

    // A note dragged a step up or down with the mouse and back to where it
    // stood, as the host drops a dragged note at a staff position: a
    // rectangle around it selected, the host's step, then the note put at
    // its new position with no accidental, and again at its old position
    // with its old accidental. Back where it stood, it sounds what it
    // sounded, and a tie whose notes keep their key is a tie again: every
    // voice sounds as before, save what the tie rule decides. Each drag
    // judges the note's ties and slurs anew, as every pitch change does: a
    // slur between two notes the rule would tie (a curve between two heads
    // of one key that follow each other reads as a tie) ends a tie, and a
    // tie the rule refuses (a file's, or one that measures inserted since
    // now part) ends a slur. Each drag spells the note's measure and those
    // of its ties, and no other.
    void DragANoteAndBack()
    {
        std::vector<CKVMsg*> notes;
        for (CKVMsg* note : StaffNotes()) {
            CKVStaff* staff = measplace::StaffOf(*tickmath::MeasureOf(note));
            if (!InAChord(*note) && !kvpitch::IsCrossStaff(*note) && staff &&
                staff->m_byStaffKind == CKVStaff::KIND_NORMAL)
                notes.push_back(note);
        }
        if (notes.empty())
            return;
        CKVMsg* note = Any(notes);
        const BYTE voice = note->m_byVoice;
        const DWORD id = note->m_dwMsgId;
        const short y = note->m_nPosY;
        const int key = note->GetMidiKey();
        // The host puts the note back with the accidental the user saw: a
        // note whose tie hides its accidental shows none, whatever its byte
        // still holds from before it was tied, and goes back held on.
        const bool hidden = (note->m_wFlag & MSGFLAG_TIE_END) && !note->IsTieEndNoteInDiffMeas();
        const BYTE accidental = hidden ? BYTE{ACCI_NONE} : note->m_byAccidental;
        const int staff = MasterStaffOf(tickmath::MeasureOf(note));
        const LONG index = Master()->GetStaff(static_cast<short>(staff))->GetMeasIndex(tickmath::MeasureOf(note));
        if (!SelectAround(note, "a note to drag"))
            return;
        const bool up = Chance(50);
        const short to = static_cast<short>(y + (up ? -1 : 1) * (Doc().m_nStaffSpace / 2));
        const kvtest::Music before = kvtest::MusicOf(Doc());
        const std::vector<Linked> links = LinksOf(*note);
        // The drag spells the note's measure and those its ties and slurs
        // reach, each with the measure on either side.
        LONG first = index - 1;
        LONG last = index + 1;
        CKVStaff* const staffOf = Master()->GetStaff(static_cast<short>(staff));
        for (const Linked& link : links)
            for (const DWORD end : {link.first, link.second}) {
                const CKVMsg* other = note->m_pSystem->GetMsgFromMap(end);
                const LONG at = other ? staffOf->GetMeasIndex(tickmath::MeasureOf(other)) : -1;
                if (at >= 0) {
                    first = std::min(first, at - 1);
                    last = std::max(last, at + 1);
                }
            }
        DWORD dragged = 0;
        Note("drag the note at " + std::to_string(note->m_nPosX) + " of " + MeasureNamed(staff, index) + " voice " +
             std::to_string(voice) + (up ? " a step up" : " a step down") + " to " + std::to_string(to));
        Run([&] {
            HostSelectionStep();
            KeepsAccidentalsBeyond("a dragged note", MeasuresOf(staff, first, last), [&] {
                const CKVMsg* made = Doc().ChangeSelNoteOfY(voice, to, 0);
                dragged = made ? made->m_dwMsgId : 0;
            });
        });
        // The rectangle may have met another symbol of the voice left of
        // the note, which the drag then took instead.
        if (dragged != id || HasFailure())
            return;
        // The note now stands a step away: the user takes it where it is.
        const std::vector<CKVMsg*> live = StaffNotes();
        const auto moved = std::find_if(live.begin(), live.end(), [&](CKVMsg* n) { return n->m_dwMsgId == id; });
        if (moved == live.end() || !SelectAround(*moved, "the dragged note"))
            return;
        Note("drag it back to " + std::to_string(y) + " with accidental " + std::to_string(accidental));
        Run([&] {
            HostSelectionStep();
            KeepsAccidentalsBeyond("a note dragged back", MeasuresOf(staff, first, last), [&] {
                const CKVMsg* made = Doc().ChangeSelNoteOfY(voice, y, accidental);
                dragged = made ? made->m_dwMsgId : 0;
            });
        });
        if (dragged != id)
            return;
        kvtest::Music expected = before;
        // The drag reads the key from the place and the accidental it is
        // given. Put back with the accidental the user saw, a note may so
        // read another key than it sounded, and the spelling judge holds it
        // to what it shows: one that wrote nothing and sounded the key of a tie the rule
        // now refuses reads its place alone, and one at a place and step it
        // shares with another note may read the accidental that note writes,
        // as may one after notes that stand together and wrote different
        // accidentals at its step.
        // One that wrote nothing and comes back to the step of the note a
        // slur leads into it from continues that note, as a note a drag took
        // off its tie and back must: the picture cannot tell that slur from
        // one the drag made of a tie, so the curve is a tie again.
        const std::vector<CKVMsg*> after = StaffNotes();
        const auto back = std::find_if(after.begin(), after.end(), [&](CKVMsg* n) { return n->m_dwMsgId == id; });
        if (back != after.end() && (*back)->GetMidiKey() != key &&
            ((kvpitch::AccidentalCodeOf(accidental) == ACCI_NONE &&
              (UntiedByTheRule(**back, links) || HeldOnFromASlur(**back, links))) ||
             ReadsANeighbourAccidental(id, (*back)->GetMidiKey())))
            Rekeyed(expected, id, key, (*back)->GetMidiKey());
        RejudgedLinks(expected, id, links);
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(expected, kvtest::MusicOf(Doc())))
            problems.push_back("a note dragged a step and back changed the music: " + change);
        Report(problems);
    }

    // The staff a key command works on: the first staff of the current
    // page's selected ossia block (of the staff's index there, with
    // `first` false), else the master staff.
    CKVStaff* KeyStaff(int staff, bool first)
    {
        CKVPage* page = Doc().GetCurrentPage();
        if (CKVBlock* ossia = page ? page->GetSelOssiaBlock() : nullptr) {
            const int at = first ? 0 : staff;
            return at < ossia->GetStaffNum() ? ossia->GetStaff(static_cast<short>(at)) : nullptr;
        }
        return staff < Staves() ? Master()->GetStaff(static_cast<short>(staff)) : nullptr;
    }

    // A key the user draws, a single sharp, flat or natural at a step of the
    // staff, over one to three measures that have no key of their own: their
    // key becomes none and nothing is spelled again, so over a key it would
    // leave the notes that lean on it to be spelled again, and none is drawn
    // there. The music, and every accidental the user wrote, stay.
    void DrawACustomKey()
    {
        const int staff = Pick(Staves());
        const int first = Pick(Measures());
        const int last = std::min(Measures() - 1, first + Pick(3));
        CKVStaff* target = KeyStaff(staff, true);
        if (!target || last >= target->GetMeasNum())
            return;
        for (int m = first; m <= last; ++m) {
            int key[kvpitch::kDegrees];
            kvpitch::KeySignatureOf(target->GetMeas(m), key);
            if (std::any_of(std::begin(key), std::end(key), [](int k) { return k != 0; }))
                return;
        }
        static constexpr DWORD kFlags[] = {0, CKVMeas::KEYCHG_BAR_LINES, CKVMeas::KEYCHG_HIDE};
        const DWORD flags = kFlags[Pick(3)];
        CKVMsg key;
        key.m_byKind = MSG_KEYSIGN;
        key.m_wDuration = static_cast<WORD>(ACCI_SHARP + Pick(3));
        key.m_nPosY = static_cast<short>(-Pick(9) * (Doc().m_nStaffSpace / 2));
        Host("a drawn key of accidental " + std::to_string(key.m_wDuration) + " at " + std::to_string(key.m_nPosY) +
                 " over measures " + std::to_string(first) + ".." + std::to_string(last) + " of staff " +
                 std::to_string(staff) + " flags " + std::to_string(flags),
             [&] {
                 KeepsMusicAndAccidentals("a drawn key", NoMeasure, [&] {
                     Refusable("a drawn key",
                               [&] { return Doc().ChangeCustomKeySign(first, last, staff, key, flags, -1) == 0; });
                 });
             });
    }

    // The drawn keys of a few measures taken away: the music, and every
    // accidental the user wrote, stay.
    void TakeAwayDrawnKeys()
    {
        int staff = Pick(Staves());
        int first = Pick(Measures());
        // Most often where a drawn key stands.
        std::vector<std::pair<int, int>> drawn;
        for (int st = 0; st < Staves(); ++st)
            for (LONG m = 0; m < Measures(); ++m)
                for (CKVMsg* child : kvtest::OwnedSymbols(*MasterMeas(st, m)))
                    if (child->m_byKind == MSG_KEYSIGN)
                        drawn.emplace_back(st, static_cast<int>(m));
        if (!drawn.empty() && Chance(70))
            std::tie(staff, first) = Any(drawn);
        const int last = std::min(Measures() - 1, first + Pick(3));
        Host("drawn keys taken away over measures " + std::to_string(first) + ".." + std::to_string(last) +
                 " of staff " + std::to_string(staff),
             [&] {
                 KeepsMusicAndAccidentals("taking drawn keys away", NoMeasure,
                                          [&] { Doc().ResetKeySign(staff, first, last, 0); });
             });
    }

    // --- Staves

    // One note of a staff as a split must keep it: the measure, its start,
    // length and grace flag, its key and whether it is tied on.
    using StaffNote = std::tuple<LONG, int, std::int64_t, std::int64_t, bool, int, bool>;

    static std::multiset<StaffNote> NotesOfStaff(const kvtest::Music& music, int staff)
    {
        std::multiset<StaffNote> notes;
        for (const auto& [where, line] : music) {
            if (std::get<0>(where) || std::get<1>(where) != staff)
                continue;
            for (const kvtest::Sounded& s : line)
                for (const auto& [key, tied] : s.keys)
                    notes.insert({std::get<2>(where), s.start, s.lengthNum, s.lengthDen, s.grace, key, tied});
        }
        return notes;
    }

    static std::string DescribedNote(const StaffNote& note)
    {
        const auto& [meas, start, num, den, grace, key, tied] = note;
        return std::string(grace ? "grace " : "") + kvtest::KeyName(key) + (tied ? "~" : "") + " " +
               std::to_string(num) + (den != 1 ? "/" + std::to_string(den) : "") + " @" + std::to_string(start) +
               " in measure " + std::to_string(meas);
    }

    // A staff split in two into a new staff below it, by key (the notes at
    // or below the key go down, in the new staff's clef) or by voice, as the
    // host splits a recorded staff. The music moves between the two staves:
    // together they hold the notes the staff held, each with its key, start,
    // length, grace flag and tie, and every other staff keeps its music and
    // the accidentals the user wrote.
    void SplitAStaff()
    {
        if (Staves() >= MaxStaves())
            return;
        const int staff = Pick(Staves());
        if (Master()->GetStaff(static_cast<short>(staff))->m_byStaffKind != CKVStaff::KIND_NORMAL)
            return;
        const int byVoice = Pick(2);
        const BYTE key = static_cast<BYTE>(48 + Pick(25));
        const int bass = Pick(2);
        const BYTE clef = static_cast<BYTE>(Chance(50) ? 1 : 2);
        const DWORD mask = 1u << Pick(2);
        const int staves = Staves();
        const kvtest::Music before = kvtest::MusicOf(Doc());
        // The staves below the split move down one.
        const auto renamed = [staff](const std::string& measure) {
            int s = -1;
            long m = -1;
            if (std::sscanf(measure.c_str(), "staff %d measure %ld", &s, &m) != 2 || s <= staff)
                return measure;
            return "staff " + std::to_string(s + 1) + " measure " + std::to_string(m);
        };
        Host(std::string("split staff ") + std::to_string(staff) +
                 (byVoice ? " by voices of mask " + std::to_string(mask) : " at key " + std::to_string(key)) +
                 (bass ? " with a bass staff" : " with clef " + std::to_string(clef)),
             [&] {
                 KeepsAccidentalsBeyond(
                     "a staff split", MeasuresOf(staff, 0, kStaffEnd),
                     [&] { Doc().SplitStaff(staff, byVoice, key, clef, mask, bass, 0, nullptr); }, renamed);
             });
        if (HasFailure())
            return;
        const kvtest::Music after = kvtest::MusicOf(Doc());
        const bool split = Staves() == staves + 1;
        // Every other staff keeps its music, under its new index.
        kvtest::Music others;
        kvtest::Music othersNow;
        for (const auto& [where, line] : before) {
            auto [ossia, s, m, v] = where;
            if (ossia || s != staff || !split)
                others.emplace(kvtest::VoiceOf {ossia, !ossia && split && s > staff ? s + 1 : s, m, v}, line);
        }
        for (const auto& [where, line] : after)
            if (std::get<0>(where) || !split || (std::get<1>(where) != staff && std::get<1>(where) != staff + 1))
                othersNow.emplace(where, line);
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(others, othersNow))
            problems.push_back("a staff split changed the music of another staff: " + change);
        if (split) {
            std::multiset<StaffNote> was = NotesOfStaff(before, staff);
            std::multiset<StaffNote> is = NotesOfStaff(after, staff);
            const std::multiset<StaffNote> lower = NotesOfStaff(after, staff + 1);
            is.insert(lower.begin(), lower.end());
            std::vector<StaffNote> gone;
            std::vector<StaffNote> come;
            std::set_difference(was.begin(), was.end(), is.begin(), is.end(), std::back_inserter(gone));
            std::set_difference(is.begin(), is.end(), was.begin(), was.end(), std::back_inserter(come));
            for (const StaffNote& n : gone)
                problems.push_back("a staff split lost the note " + DescribedNote(n) + " of staff " +
                                   std::to_string(staff));
            for (const StaffNote& n : come)
                problems.push_back("a staff split made the note " + DescribedNote(n) + " out of staff " +
                                   std::to_string(staff) + "'s notes");
        }
        Report(problems);
    }

    // A normal staff retyped and back: as a normal staff of another clef, a
    // staff of drum sounds on one line, a drum staff of either kind or a
    // staff of six lines, then a normal staff of its clef again. Each
    // retype keeps every voice's music, and the accidentals the user wrote
    // on the other staves.
    void RetypeAStaffAndBack()
    {
        const int staff = Pick(Staves());
        CKVStaff* retyped = Master()->GetStaff(static_cast<short>(staff));
        const BYTE clef = retyped->m_byClefType;
        if (retyped->m_byStaffKind != CKVStaff::KIND_NORMAL || clef < 1 || clef > 7)
            return;
        struct Retype {
            const char* name;
            int mode;
        };
        static constexpr Retype kRetypes[] = {{"a normal staff of clef ", CKVSystem::MODE_NORMAL},
                                              {"a staff of drum sounds on one line", CKVSystem::MODE_ONE_LINE_DRUM},
                                              {"a drum staff", CKVSystem::MODE_DRUM},
                                              {"a drum staff of the second kind", CKVSystem::MODE_DRUM_SECOND},
                                              {"a staff of six lines", CKVSystem::MODE_FREE_LINE}};
        const Retype& retype = kRetypes[Pick(5)];
        const short other = static_cast<short>(1 + Pick(7));
        const bool normal = retype.mode == CKVSystem::MODE_NORMAL;
        const kvtest::Music before = kvtest::MusicOf(Doc());
        const auto touched = MeasuresOf(staff, 0, kStaffEnd);
        Host("retype staff " + std::to_string(staff) + " as " + retype.name + (normal ? std::to_string(other) : ""),
             [&] {
                 KeepsMusicAndAccidentals("a retyped staff", touched, [&] {
                     Doc().ChangeStaffType(staff, retype.mode, normal ? other : clef, 6, 100);
                 });
             });
        if (HasFailure())
            return;
        Host("retype staff " + std::to_string(staff) + " back as a normal staff of clef " + std::to_string(clef), [&] {
            KeepsMusicAndAccidentals("a staff retyped back", touched, [&] {
                Doc().ChangeStaffType(staff, CKVSystem::MODE_NORMAL, clef, 5, 100);
            });
        });
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(before, kvtest::MusicOf(Doc())))
            problems.push_back("a staff retyped and back changed the music: " + change);
        Report(problems);
    }

    // --- Measures

    // The music of the master staves' measures that hold a note on some
    // staff, each measure numbered by its place among them: compressing and
    // expanding rests takes away and gives back only measures that hold
    // none.
    kvtest::Music NoteColumnsMusic()
    {
        kvtest::Music all;
        for (int st = 0; st < Staves(); ++st) {
            kvtest::Music staff = kvtest::MusicOfStaff(*Master()->GetStaff(static_cast<short>(st)), false, st);
            all.insert(staff.begin(), staff.end());
        }
        std::set<LONG> columns;
        for (const auto& [where, line] : all)
            if (std::any_of(line.begin(), line.end(), [](const kvtest::Sounded& s) { return !s.rest; }))
                columns.insert(std::get<2>(where));
        std::map<LONG, LONG> place;
        for (LONG column : columns)
            place.emplace(column, static_cast<LONG>(place.size()));
        kvtest::Music kept;
        for (const auto& [where, line] : all)
            if (columns.count(std::get<2>(where)))
                kept.emplace(kvtest::VoiceOf {false, std::get<1>(where), place[std::get<2>(where)], std::get<3>(where)},
                             line);
        return kept;
    }

    // The measures the compressed rests of the first staff stand for beyond
    // themselves.
    int CompressedBeyond()
    {
        int beyond = 0;
        for (LONG m = 0; m < Measures(); ++m)
            beyond += std::max(0, MasterMeas(0, m)->IsRestCompMeas(nullptr) - 1);
        return beyond;
    }

    // Runs of measures that hold no note on any staff compressed into
    // multi-measure rests (over a range, the selected measures or the whole
    // score), now and then expanded again at once; or the compressed rests
    // of the score (or of the selected measures) expanded. The measures
    // that hold notes keep their music, in order.
    void CompressOrExpandRests()
    {
        if (Chance(40)) {
            SelectNothing();
            AddRecord();
        }
        if (Doc().IsRestComp(1, 0) && Chance(50)) {
            ExpandRests(static_cast<short>(Pick(2)));
            return;
        }
        LOGFONTA font {};
        font.lfHeight = static_cast<LONG>(-(10 + Pick(6)));
        const int percent = 40 + Pick(61);
        const kvtest::Music before = NoteColumnsMusic();
        switch (Pick(3)) {
        case 0: {
            const long first = Pick(Measures());
            const long last = std::min<long>(Measures() - 1, first + 1 + Pick(4));
            Host("rests compressed over measures " + std::to_string(first) + ".." + std::to_string(last),
                 [&] { Doc().CompressRestMeas(first, last, percent, font); });
            break;
        }
        case 1:
            Note("rests compressed over the selected measures");
            Run([&] {
                HostStep();
                Refusable("compressing the rests of the selected measures",
                          [&] { return Doc().CompressRestMeas(percent, font, 1) == 0; });
            });
            break;
        default:
            Host("rests compressed over the whole score", [&] { Doc().CompressRestMeas(percent, font, 2); });
            break;
        }
        JudgeNoteColumns("compressing rests", before);
        if (!HasFailure() && Chance(60))
            ExpandRests(0);
    }

    void ExpandRests(short mode)
    {
        if (Measures() + CompressedBeyond() > MaxMeasures())
            return;
        const kvtest::Music before = NoteColumnsMusic();
        Host(mode == 1 ? "the compressed rests of the selected measures expanded" : "the compressed rests expanded",
             [&] { Doc().UnCompressRestMeas(mode); });
        JudgeNoteColumns("expanding rests", before);
    }

    void JudgeNoteColumns(const std::string& what, const kvtest::Music& before)
    {
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(before, NoteColumnsMusic()))
            problems.push_back(what + " changed the music of the measures that hold notes: " + change);
        Report(problems);
    }

    // Start and end bar lines of a run of measures on every staff, which
    // back up each measure they change: the music, and every accidental the
    // user wrote, stay.
    void SetBarLines()
    {
        static constexpr int kBars[] = {-1,
                                        CKVMeas::BAR_THIN,
                                        CKVMeas::BAR_REPEAT,
                                        CKVMeas::BAR_FINAL,
                                        CKVMeas::BAR_DOUBLE,
                                        CKVMeas::BAR_DASHED,
                                        CKVMeas::BAR_SINGLE};
        const int first = Pick(Measures());
        const int last = std::min(Measures() - 1, first + Pick(3));
        const int a = kBars[Pick(7)];
        const int b = kBars[Pick(7)];
        const bool each = Chance(50);
        Note(each ? "bar " + std::to_string(b) + (a < 0 ? " at the end" : " at the start") + " of each of measures " +
                        std::to_string(first) + ".." + std::to_string(last)
                  : "start bar " + std::to_string(a) + " and end bar " + std::to_string(b) + " of measures " +
                        std::to_string(first) + ".." + std::to_string(last));
        Run([&] {
            Doc().ResetBackup();
            KeepsMusicAndAccidentals("bar lines", NoMeasure, [&] {
                if (each)
                    Doc().SetMeasBarTypeEx(first, last, b < 0 ? CKVMeas::BAR_SINGLE : b, a >= 0, -1);
                else
                    Doc().SetMeasBarType(first, last, a, b, -1);
            });
        });
    }

    // A repeat ending over one to three measures of the staff the cursor is
    // on, or an ending taken away: it backs up each measure it changes, and
    // the music and every written accidental stay. Refused (with nothing
    // changed) where there is no current staff.
    void SetAnEnding()
    {
        const int staff = Pick(Staves());
        const int first = Pick(Measures());
        const int last = std::min(Measures() - 1, first + Pick(3));
        if (!CursorOn(MasterMeas(staff, first), "an ending over"))
            return;
        const bool away = Chance(25);
        const unsigned long flags = away ? 0x4000 : static_cast<unsigned long>(1 + Pick(3));
        const std::string text = std::to_string(1 + Pick(2)) + ".";
        const unsigned long extra = static_cast<unsigned long>(Pick(2));
        Note(away ? "the ending of measures " + std::to_string(first) + ".." + std::to_string(last) + " taken away"
                  : "an ending " + text + " over measures " + std::to_string(first) + ".." + std::to_string(last));
        Run([&] {
            Doc().ResetBackup();
            KeepsMusicAndAccidentals("an ending", NoMeasure, [&] {
                Refusable("an ending", [&] {
                    return Doc().SetEndingRepeat(first, last, flags, CString(text.c_str()), extra) == 0;
                });
            });
        });
    }

    // A width given to a run of measures in every block that shows them
    // (each block backed up), or every block's measures spread evenly in a
    // step of its own: the music, and every written accidental, stay.
    void SetWidths()
    {
        if (Chance(30)) {
            Note("every block's measures spread evenly");
            Run([&] { KeepsMusicAndAccidentals("spreading measures evenly", NoMeasure, [&] { Doc().UniformMeasWidth(); }); });
            return;
        }
        const short first = static_cast<short>(Pick(Measures()));
        const short last = static_cast<short>(std::min(Measures() - 1, first + Pick(3)));
        const short width = static_cast<short>(60 + Pick(240));
        Note("width " + std::to_string(width) + " for measures " + std::to_string(first) + ".." + std::to_string(last));
        Run([&] {
            Doc().ResetBackup();
            KeepsMusicAndAccidentals("a measure width", NoMeasure, [&] { Doc().SetMeasWidth(width, first, last); });
        });
    }

    // The column of a note or rest moved to another place, by place or by
    // time, in a step of its own: every voice plays what it played, in its
    // order, and every note that keeps its step place keeps the accidental
    // the user wrote.
    void MoveAColumn()
    {
        std::vector<std::pair<CKVMsg*, CKVMeas*>> symbols;
        for (int st = 0; st < Staves(); ++st)
            for (LONG m = 0; m < Measures(); ++m)
                if (CKVMeas* meas = MasterMeas(st, m))
                    tickmath::ForEachChild(*meas, [&](CKVMsg* msg, short) {
                        if (msg->m_byKind == MSG_NOTE || msg->m_byKind == MSG_REST)
                            symbols.emplace_back(msg, meas);
                        return false;
                    });
        if (symbols.empty())
            return;
        const auto [symbol, meas] = Any(symbols);
        if (!CursorOn(meas, "a column of"))
            return;
        const short to = static_cast<short>(1 + Pick(CKVMeas::SCALE));
        const int byTime = Pick(2);
        Note(std::string("move the column of the ") + (symbol->m_byKind == MSG_NOTE ? "note" : "rest") + " at " +
             std::to_string(symbol->m_nPosX) + " voice " + std::to_string(symbol->m_byVoice) + " to " +
             std::to_string(to) + (byTime ? " by time" : " by place"));
        Run([&] {
            KeepsMusicAndAccidentals("a column moved", NoMeasure, [&] { Doc().ChangeXByTime(symbol, to, byTime); });
        });
    }

    // --- Ties and chords

    // What a voice plays with one key of a note tied on, or no longer.
    static void TieOn(kvtest::Music& music, DWORD note, int key, bool tied)
    {
        for (auto& [where, line] : music)
            for (kvtest::Sounded& s : line)
                if (std::find(s.notes.begin(), s.notes.end(), note) != s.notes.end())
                    for (auto& held : s.keys)
                        if (held.first == key)
                            held.second = tied;
    }

    static void Untie(kvtest::Music& music, DWORD note, int key) { TieOn(music, note, key, false); }

    // The same for one note of a unison: only one of the keys held twice
    // changes.
    static void TieOneOn(kvtest::Music& music, DWORD note, int key, bool tied)
    {
        for (auto& [where, line] : music)
            for (kvtest::Sounded& s : line)
                if (std::find(s.notes.begin(), s.notes.end(), note) != s.notes.end()) {
                    const auto held = std::find(s.keys.begin(), s.keys.end(), std::pair {key, !tied});
                    if (held == s.keys.end())
                        return;
                    held->second = tied;
                    std::sort(s.keys.begin(), s.keys.end());
                    return;
                }
    }

    // A tie or slur deleted as the host deletes the one its hit test named,
    // after backing up the measure of its first note: a tie's first note is
    // no longer tied on, and nothing else of the music changes; only the
    // measures of its two notes may be spelled again.
    void DeleteATieOrSlur()
    {
        struct Link {
            size_t note;
            short child;
        };
        const std::vector<CKVMsg*> notes = StaffNotes();
        std::vector<Link> links;
        for (size_t n = 0; n < notes.size(); ++n)
            for (short i = 0; i < notes[n]->GetMsgNum(); ++i)
                if (const CKVMsg* link = notes[n]->GetMsg(i);
                    link && tickmath::IsTieOrSlur(*link) && link->m_dwWord == notes[n]->m_dwMsgId &&
                    tickmath::Resolve(*notes[n], static_cast<DWORD>(link->m_lHeight)))
                    links.push_back({n, i});
        if (links.empty())
            return;
        const Link at = Any(links);
        CKVMsg* first = notes[at.note];
        CKVMsg* link = first->GetMsg(at.child);
        CKVMsg* second = tickmath::Resolve(*first, static_cast<DWORD>(link->m_lHeight));
        const bool tie = link->m_byKind == MSG_TIE;
        const int staff = MasterStaffOf(tickmath::MeasureOf(first));
        const int other = MasterStaffOf(tickmath::MeasureOf(second));
        const LONG from = Master()->GetStaff(static_cast<short>(staff))->GetMeasIndex(tickmath::MeasureOf(first));
        const LONG to = other < 0 ? -1 : Master()->GetStaff(static_cast<short>(other))->GetMeasIndex(tickmath::MeasureOf(second));
        kvtest::Music expected = kvtest::MusicOf(Doc());
        if (tie)
            Untie(expected, first->m_dwMsgId, first->GetMidiKey());
        Note(std::string("delete the ") + (tie ? "tie" : "slur") + " from the note at " +
             std::to_string(first->m_nPosX) + " of " + MeasureNamed(staff, from) + " to the note at " +
             std::to_string(second->m_nPosX) + " of " + MeasureNamed(other, to));
        Run([&] {
            Doc().ResetBackup();
            tickmath::MeasureOf(first)->ObjectBackup(kBackupRecorded, kBackupAlone);
            // The backup made new live notes: the link is found again by
            // its place.
            const std::vector<CKVMsg*> live = StaffNotes();
            CKVMsg* held = at.note < live.size() ? live[at.note]->GetMsg(at.child) : nullptr;
            if (!held || !tickmath::IsTieOrSlur(*held))
                return;
            // The untied note may lose the accidental the tie hid where the
            // accidentals in force already give its key; a note it is tied
            // on to over the bar line then draws its own accidental, and
            // the measure that note stands in is spelled around it.
            std::map<DWORD, int> drewOwn;
            for (CKVMsg* note : StaffNotes())
                drewOwn[note->m_dwMsgId] = note->IsTieEndNoteInDiffMeas();
            std::vector<std::function<bool(const std::string&)>> redrawn;
            const auto touched = [&](const std::string& measure) {
                return MeasuresOf(staff, from, from)(measure) || MeasuresOf(other, to, to)(measure) ||
                       std::any_of(redrawn.begin(), redrawn.end(), [&](const auto& in) { return in(measure); });
            };
            KeepsAccidentalsBeyond("a deleted tie", touched, [&] {
                Doc().DeleteMsg(held, 1);
                for (CKVMsg* note : StaffNotes())
                    if (const auto was = drewOwn.find(note->m_dwMsgId);
                        was != drewOwn.end() && was->second != note->IsTieEndNoteInDiffMeas()) {
                        CKVMeas* meas = tickmath::MeasureOf(note);
                        const int on = MasterStaffOf(meas);
                        if (on >= 0) {
                            const LONG index = Master()->GetStaff(static_cast<short>(on))->GetMeasIndex(meas);
                            redrawn.push_back(MeasuresOf(on, index, index));
                        }
                    }
            });
        });
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(expected, kvtest::MusicOf(Doc())))
            problems.push_back(std::string("deleting a ") + (tie ? "tie" : "slur") +
                               " changed more of the music than its tie: " + change);
        Report(problems);
    }

    // A note by where it sounds, which a backup that gives the notes new ids
    // keeps: staff, measure, voice, start, key and, of a grace note, how
    // many grace notes of its key lead the same note before it (-1 for a
    // note that is no grace). A grace note's own start follows its place,
    // which any re-spacing moves: it sounds at the start of the note it
    // leads.
    using SoundingNote = std::tuple<int, LONG, int, LONG, int, int>;

    SoundingNote SoundingOf(CKVMsg& note)
    {
        CKVMeas* meas = tickmath::MeasureOf(&note);
        const int staff = MasterStaffOf(meas);
        const LONG index = staff < 0 ? -1 : Master()->GetStaff(static_cast<short>(staff))->GetMeasIndex(meas);
        const int key = note.GetMidiKey();
        LONG start = note.m_nStartTime;
        int graceRank = -1;
        std::map<LONG, int> gracesOfKey;
        for (const kvtest::Sounded& s : meas ? kvtest::MusicOfVoice(*meas, note.m_byVoice) : kvtest::VoiceLine {}) {
            if (!s.grace)
                continue;
            if (std::find(s.notes.begin(), s.notes.end(), note.m_dwMsgId) != s.notes.end()) {
                start = s.start;
                graceRank = gracesOfKey[s.start];
                break;
            }
            if (std::any_of(s.keys.begin(), s.keys.end(), [&](const auto& k) { return k.first == key; }))
                ++gracesOfKey[s.start];
        }
        return {staff, index, note.m_byVoice, start, key, graceRank};
    }

    // The notes of a measure that start a link of the kind.
    std::vector<CKVMsg*> LinkStartsIn(int staff, LONG meas, BYTE kind)
    {
        std::vector<CKVMsg*> starts;
        if (meas < 0 || meas >= Measures())
            return starts;
        std::vector<CKVMsg*> notes;
        kvtest::AppendNotesUnder(*MasterMeas(staff, meas), notes);
        for (CKVMsg* note : notes)
            for (CKVMsg* link : tickmath::LiveChildren(*note))
                if (link->m_byKind == kind && link->m_dwWord == note->m_dwMsgId) {
                    starts.push_back(note);
                    break;
                }
        return starts;
    }

    std::vector<CKVMsg*> TieStartsIn(int staff, LONG meas) { return LinkStartsIn(staff, meas, MSG_TIE); }

    // A note's sound as the re-judging of links sees it: grace notes of one
    // key that lead the same note count as one, as re-spacing may reorder
    // them.
    static SoundingNote Judged(SoundingNote sounding)
    {
        std::get<5>(sounding) = std::min(std::get<5>(sounding), 0);
        return sounding;
    }

    // The first notes of the slurs that start or end in a measure, tied on
    // by no tie, counted by sound: a unison holds one sound twice.
    std::multiset<SoundingNote> SlurStartsInto(int staff, LONG meas)
    {
        std::multiset<SoundingNote> starts;
        for (LONG m = meas - 1; m <= meas; ++m)
            for (CKVMsg* start : LinkStartsIn(staff, m, MSG_SLUR))
                for (CKVMsg* link : tickmath::LiveChildren(*start))
                    if (CKVMsg* end = link->m_byKind == MSG_SLUR && link->m_dwWord == start->m_dwMsgId
                                          ? tickmath::Resolve(*start, static_cast<DWORD>(link->m_lHeight))
                                          : nullptr;
                        end && (m == meas || tickmath::MeasureOf(end) == MasterMeas(staff, meas)) &&
                        !(start->m_wFlag & MSGFLAG_TIE_START))
                        starts.insert(Judged(SoundingOf(*start)));
        return starts;
    }

    // The first notes of the ties that start in the measures up to `last`,
    // counted by sound, leaving out those of `gone`.
    std::multiset<SoundingNote> TiedOnUpTo(int staff, LONG last, const std::set<DWORD>& gone = {})
    {
        std::multiset<SoundingNote> starts;
        for (LONG m = 0; m <= last; ++m)
            for (CKVMsg* start : TieStartsIn(staff, m))
                if (!gone.count(start->m_dwMsgId))
                    starts.insert(Judged(SoundingOf(*start)));
        return starts;
    }

    // The first notes of the slurs that start in the measures up to `last`
    // and join notes the tie rule refuses to tie, by sound.
    std::multimap<SoundingNote, CKVMsg*> RefusedSlursUpTo(int staff, LONG last)
    {
        std::multimap<SoundingNote, CKVMsg*> starts;
        for (LONG m = 0; m <= last; ++m)
            for (CKVMsg* start : LinkStartsIn(staff, m, MSG_SLUR))
                for (CKVMsg* link : tickmath::LiveChildren(*start))
                    if (CKVMsg* end = link->m_byKind == MSG_SLUR && link->m_dwWord == start->m_dwMsgId
                                          ? tickmath::Resolve(*start, static_cast<DWORD>(link->m_lHeight))
                                          : nullptr;
                        end && !(start->m_wFlag & MSGFLAG_TIE_START) && !Doc().IsEnableBindByTie(start, end, 0)) {
                        starts.emplace(Judged(SoundingOf(*start)), start);
                        break;
                    }
        return starts;
    }

    // One note of a chord deleted, as the host deletes the note its hit test
    // named in a chord (the chord its last member, the chord's beam group
    // its last group), after backing up its measure: the chord plays on
    // without that key, a note tied into it is no longer tied on, and the
    // rest of the music stays; only the chord's measure and those of its
    // ties may be spelled again.
    void DeleteANoteOfAChord()
    {
        // A chord by its measure and the child places that lead to it.
        struct Chord {
            int staff;
            LONG meas;
            short child;
            short member;
        };
        std::vector<Chord> chords;
        for (int st = 0; st < Staves(); ++st) {
            for (LONG m = 0; m < Measures(); ++m) {
                CKVMeas* meas = MasterMeas(st, m);
                for (short i = 0; meas && i < meas->GetMsgNum(); ++i) {
                    CKVMsg* child = meas->GetMsg(i);
                    if (child && child->m_byKind == MSG_CHORD)
                        chords.push_back({st, m, i, -1});
                    for (short k = 0; child && child->m_byKind == MSG_BEAM && k < child->GetMsgNum(); ++k)
                        if (CKVMsg* member = child->GetMsg(k); member && member->m_byKind == MSG_CHORD)
                            chords.push_back({st, m, i, k});
                }
            }
        }
        if (chords.empty())
            return;
        const Chord at = Any(chords);
        const auto chordIn = [&](CKVMeas* meas, CKVMsg** group) {
            CKVMsg* child = meas ? meas->GetMsg(at.child) : nullptr;
            *group = at.member >= 0 ? child : nullptr;
            return at.member >= 0 ? (child ? child->GetMsg(at.member) : nullptr) : child;
        };
        CKVMsg* group = nullptr;
        CKVMsg* chord = chordIn(MasterMeas(at.staff, at.meas), &group);
        std::vector<short> keys;
        for (short k = 0; k < chord->GetMsgNum(); ++k)
            if (CKVMsg* note = chord->GetMsg(k); note && note->m_byKind == MSG_NOTE)
                keys.push_back(k);
        if (keys.empty())
            return;
        const short which = Any(keys);
        CKVMsg* note = chord->GetMsg(which);
        // The music the chord's delete leaves: the chord without the key
        // (a chord of that key alone goes whole), the note tied into it
        // tied on no more. Of a unison the key goes with the deleted note's
        // own tie: the other note keeps its own.
        kvtest::Music expected = kvtest::MusicOf(Doc());
        const std::pair<int, bool> deleted {note->GetMidiKey(), (note->m_wFlag & MSGFLAG_TIE_START) != 0};
        for (auto& [where, line] : expected) {
            for (kvtest::Sounded& s : line)
                if (std::find(s.notes.begin(), s.notes.end(), note->m_dwMsgId) != s.notes.end()) {
                    auto key = std::find(s.keys.begin(), s.keys.end(), deleted);
                    if (key == s.keys.end())
                        key = std::find_if(s.keys.begin(), s.keys.end(),
                                           [&](const auto& k) { return k.first == deleted.first; });
                    if (key != s.keys.end())
                        s.keys.erase(key);
                }
            std::erase_if(line, [](const kvtest::Sounded& s) { return !s.rest && s.keys.empty(); });
        }
        std::erase_if(expected, [](const auto& voice) { return voice.second.empty(); });
        std::set<DWORD> untied {note->m_dwMsgId};
        for (CKVMsg* link : tickmath::LiveChildren(*note))
            if (link->m_byKind == MSG_TIE && static_cast<DWORD>(link->m_lHeight) == note->m_dwMsgId)
                if (CKVMsg* from = tickmath::Resolve(*note, link->m_dwWord); from && from != note) {
                    TieOneOn(expected, from->m_dwMsgId, from->GetMidiKey(), false);
                    untied.insert(from->m_dwMsgId);
                }
        // The chord's lyrics hang on its first note: the note after it takes
        // the first note's lyrics when it goes, and the note a chord is left
        // with takes the chord's own. Where that note has no room for them
        // the delete is refused and changes nothing at all.
        const auto lyricsOf = [](CKVMsg& msg) {
            int lyrics = 0;
            for (CKVMsg* child : tickmath::LiveChildren(msg))
                lyrics += child->m_byKind == MSG_LYRIC ? 1 : 0;
            return lyrics;
        };
        const auto noRoom = [&](CKVMsg& chord, CKVMsg& note) {
            const std::vector<CKVMsg*> notes = tickmath::LiveChildren(chord);
            if (notes.size() < 2)
                return false;
            CKVMsg* heir = notes.front() == &note ? notes[1] : nullptr;
            CKVMsg* left = notes.size() == 2 ? (heir ? heir : notes[0]) : nullptr;
            return (heir && !kvrec::HasRoomFor(*heir, lyricsOf(note) + (heir == left ? lyricsOf(chord) : 0))) ||
                   (left && left != heir && !kvrec::HasRoomFor(*left, lyricsOf(chord)));
        };
        const bool full = noRoom(*chord, *note);
        Note("delete key " + kvtest::KeyName(note->GetMidiKey()) + " of the chord at " +
             std::to_string(chord->m_nPosX) + " of " + MeasureNamed(at.staff, at.meas) + " voice " +
             std::to_string(chord->m_byVoice) + (full ? ", whose lyrics the note left has no room for" : ""));
        const std::multiset<SoundingNote> slurred = SlurStartsInto(at.staff, at.meas);
        const std::multiset<SoundingNote> tiedBefore = TiedOnUpTo(at.staff, at.meas + 1, untied);
        std::set<DWORD> tieStartsBefore;
        for (LONG m = 0; m <= at.meas + 1; ++m)
            for (CKVMsg* start : TieStartsIn(at.staff, m))
                tieStartsBefore.insert(start->m_dwMsgId);
        // A refused tie out of the measure, left running over measures
        // inserted under it, becomes a slur, and its end note then writes the
        // accidental the tie carried: its measure is spelled again too.
        std::set<LONG> refusedEnds;
        for (CKVMsg* start : TieStartsIn(at.staff, at.meas))
            for (CKVMsg* link : tickmath::LiveChildren(*start))
                if (CKVMsg* end = link->m_byKind == MSG_TIE && link->m_dwWord == start->m_dwMsgId
                                      ? tickmath::Resolve(*start, static_cast<DWORD>(link->m_lHeight))
                                      : nullptr;
                    end && !Doc().IsEnableBindByTie(start, end, 0))
                    for (LONG m = at.meas + 2; m < Measures(); ++m)
                        if (MasterMeas(at.staff, m) == tickmath::MeasureOf(end))
                            refusedEnds.insert(m);
        const auto spelled = [&, near = MeasuresOf(at.staff, at.meas - 1, at.meas + 1)](const std::string& measure) {
            return near(measure) || std::any_of(refusedEnds.begin(), refusedEnds.end(), [&](LONG m) {
                       return MeasuresOf(at.staff, m, m)(measure);
                   });
        };
        Run([&] {
            Doc().ResetBackup();
            MasterMeas(at.staff, at.meas)->ObjectBackup(kBackupRecorded, kBackupAlone);
            CKVMsg* liveGroup = nullptr;
            CKVMsg* liveChord = chordIn(MasterMeas(at.staff, at.meas), &liveGroup);
            CKVMsg* liveNote = liveChord ? liveChord->GetMsg(which) : nullptr;
            if (!liveNote || liveNote->m_byKind != MSG_NOTE)
                return;
            Doc().m_pLastMember = liveChord;
            Doc().m_pLastGroup = liveGroup;
            if (full)
                Refusable("a chord's note whose lyrics no note can take", [&] {
                    Doc().DeleteMsg(liveNote, 1);
                    return true;
                });
            else
                KeepsAccidentalsBeyond("a chord's note deleted", spelled, [&] { Doc().DeleteMsg(liveNote, 1); });
            Doc().m_pLastMember = nullptr;
            Doc().m_pLastGroup = nullptr;
        });
        if (full)
            return;
        // The delete re-times the voice (and re-spaces it where the chord
        // goes whole) and judges its measure's links again by where the
        // notes now stand: a slur whose notes the tie rule lets be tied
        // becomes a tie, and a tie the rule refuses (one an earlier command
        // left standing over notes of its voice, or one over a grace note
        // that the spacing set between its notes, or between two grace
        // notes it set at one place) becomes a slur. Ties are matched by
        // sound, as the backup gives the notes new ids, and counted, as a
        // unison may tie one of its notes alone.
        kvtest::Music after = kvtest::MusicOf(Doc());
        const std::multiset<SoundingNote> tiedAfter = TiedOnUpTo(at.staff, at.meas + 1);
        std::map<SoundingNote, int> moreTies;
        for (const SoundingNote& sounding : tiedAfter)
            ++moreTies[sounding];
        for (const SoundingNote& sounding : tiedBefore)
            --moreTies[sounding];
        // Grace notes of one key piled before one note sound alike, and a
        // pile may hold a tie that stood before as well as the one the delete
        // made: a link that changed kind is looked for first among the notes
        // whose id says it did (where the ids survive the backup).
        std::map<SoundingNote, int> madeTies;
        for (const bool wasTied : {false, true})
            for (LONG m = 0; m <= at.meas + 1; ++m)
                for (CKVMsg* start : TieStartsIn(at.staff, m))
                    if (const SoundingNote sounding = Judged(SoundingOf(*start));
                        tieStartsBefore.count(start->m_dwMsgId) == (wasTied ? 1u : 0u) &&
                        madeTies[sounding] < std::min<int>(moreTies[sounding], static_cast<int>(slurred.count(sounding)))) {
                        ++madeTies[sounding];
                        TieOneOn(after, start->m_dwMsgId, start->GetMidiKey(), false);
                    }
        std::map<SoundingNote, int> madeSlurs;
        const std::multimap<SoundingNote, CKVMsg*> refused = RefusedSlursUpTo(at.staff, at.meas + 1);
        for (const bool wasTied : {true, false})
            for (const auto& [sounding, start] : refused)
                if (tieStartsBefore.count(start->m_dwMsgId) == (wasTied ? 1u : 0u) &&
                    madeSlurs[sounding] < -moreTies[sounding]) {
                    ++madeSlurs[sounding];
                    TieOneOn(after, start->m_dwMsgId, start->GetMidiKey(), true);
                }
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(expected, after))
            problems.push_back("deleting a note of a chord changed more of the music than that note: " + change);
        Report(problems);
    }

    // --- The music ---------------------------------------------------------------

    // Runs a command that changes only how the music is written: each voice
    // must sound as it did. Beaming may drop a note or chord that only
    // doubles another at its place (every key of it held there already,
    // with the same length), which nobody hears: with `doublesMayGo` such a
    // double may be missing after.
    void KeepsMusic(const std::string& what, bool doublesMayGo, const std::function<void()>& command)
    {
        const kvtest::Music before = kvtest::MusicOf(Doc());
        command();
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(before, kvtest::MusicOf(Doc()), doublesMayGo))
            problems.push_back(what + " changed the music: " + change);
        Report(problems);
    }

    // Spacing keeps the music, save a tie that runs back in time: into a
    // note of another voice of its measure that starts before its first
    // note or with it. Only the places the notes stood at made it a tie;
    // spacing sets each note at its time, which puts its first note after
    // the note it ends, and the tie rule, which judges by place, then makes
    // it a slur (the library does so on purpose: left a tie, the note it
    // ended would hide the accidental it needs).
    void SpacingKeepsMusic(const std::string& what, const std::function<void()>& command)
    {
        const std::set<TiedNote> back = TiesBackInTime();
        kvtest::Music before = kvtest::MusicOf(Doc());
        command();
        kvtest::Music after = kvtest::MusicOf(Doc());
        LeaveOutTies(before, back);
        LeaveOutTies(after, back);
        std::vector<std::string> problems;
        for (const std::string& change : kvtest::MusicChanges(before, after))
            problems.push_back(what + " changed the music: " + change);
        Report(problems);
    }

    // The first notes of the master staves' ties that run back in time, by
    // voice, start and key: a command that places notes anew may give them
    // other ids. A grace note sounds with the symbol it leads into, whatever
    // time its place gives it.
    using TiedNote = std::tuple<kvtest::VoiceOf, int, int>;
    std::set<TiedNote> TiesBackInTime()
    {
        std::map<DWORD, int> sounds;
        for (const auto& [where, line] : kvtest::MusicOf(Doc()))
            for (const kvtest::Sounded& s : line)
                for (DWORD id : s.notes)
                    sounds[id] = s.start;
        const auto soundsAt = [&](const CKVMsg& note) {
            const auto found = sounds.find(note.m_dwMsgId);
            return found == sounds.end() ? static_cast<int>(note.m_nStartTime) : found->second;
        };
        std::set<TiedNote> back;
        for (int st = 0; st < Staves(); ++st)
            for (LONG m = 0; m < Measures(); ++m)
                for (CKVMsg* start : TieStartsIn(st, m))
                    for (CKVMsg* link : tickmath::LiveChildren(*start))
                        if (CKVMsg* end = link->m_byKind == MSG_TIE && link->m_dwWord == start->m_dwMsgId
                                              ? tickmath::Resolve(*start, static_cast<DWORD>(link->m_lHeight))
                                              : nullptr;
                            end && end->m_byVoice != start->m_byVoice &&
                            tickmath::MeasureOf(end) == tickmath::MeasureOf(start) &&
                            soundsAt(*end) <= soundsAt(*start))
                            back.emplace(kvtest::VoiceOf {false, st, m, start->m_byVoice}, soundsAt(*start),
                                         start->GetMidiKey());
        return back;
    }

    // The music with the tie marks of those notes left out.
    static void LeaveOutTies(kvtest::Music& music, const std::set<TiedNote>& notes)
    {
        for (auto& [where, line] : music)
            for (kvtest::Sounded& sounded : line) {
                for (auto& key : sounded.keys)
                    if (notes.count({where, sounded.start, key.first}))
                        key.second = false;
                std::sort(sounded.keys.begin(), sounded.keys.end());
            }
    }

    // The staff of a measure that takes an entered note, as the step places
    // of its notes name it: the measure is spelled again whole, the other
    // staves of its column only spaced.
    std::string OwnStaffOf(CKVMeas& meas)
    {
        bool ossia = false;
        const int staff = StaffIndex(measplace::StaffOf(meas), ossia);
        return (ossia ? "ossia staff " : "staff ") + std::to_string(staff);
    }

    // Runs a command that spaces music or enters a note: what a note shows
    // depends on its step, its accidental and the notes before it at its
    // step, so every note that keeps its step place (the command moved no
    // note past it) keeps its accidental as the user wrote it. The notes
    // drawn on `ownStaff` (a staff whose measure is spelled again whole, or
    // none) are left out.
    void KeepsAccidentals(const std::string& what, const std::string& ownStaff, const std::function<void()>& command)
    {
        KeepsAccidentalsBeyond(
            what,
            [&](const std::string& measure) {
                return !ownStaff.empty() && measure.rfind(ownStaff + " measure ", 0) == 0;
            },
            command);
    }

    // The same for a command that spells again the measures `touched` names
    // (by the names the judge gives them before the command), and whose
    // other measures may take other names after it (`renamed`: a split
    // moves the staves below it down one).
    void KeepsAccidentalsBeyond(const std::string& what, const std::function<bool(const std::string&)>& touched,
                                const std::function<void()>& command,
                                const std::function<std::string(const std::string&)>& renamed = nullptr)
    {
        const std::map<DWORD, kvtest::StepPlace> before = kvtest::StepPlaces(Doc());
        command();
        const std::map<DWORD, kvtest::StepPlace> after = kvtest::StepPlaces(Doc());
        std::vector<std::string> problems;
        for (const auto& [id, old] : before) {
            kvtest::StepPlace was = old;
            if (renamed)
                was.measure = renamed(old.measure);
            const auto now = after.find(id);
            if (now == after.end() || !now->second.SamePlace(was) || now->second.accidental == was.accidental)
                continue;
            // A note that stood at one place and start with another note of
            // its step, before or after it in the tree, read the accidental
            // either wrote; set apart (a column move keeps the places of two
            // voices together and their starts apart, spacing one voice
            // moves its note away), it reads the earlier one's and may have
            // to write its own.
            const auto together = [](const std::map<DWORD, kvtest::StepPlace>& places, DWORD other,
                                     const kvtest::StepPlace& note) {
                const auto found = places.find(other);
                return found != places.end() && found->second.x == note.x && found->second.start == note.start;
            };
            if (std::any_of(before.begin(), before.end(), [&](const auto& other) {
                    return other.first != id && other.second.measure == old.measure &&
                           other.second.natural == old.natural &&
                           together(before, other.first, old) != together(after, other.first, now->second);
                }))
                continue;
            // A note before it at its step that writes another accidental
            // now (one set apart above) changes what it reads: it writes
            // its own to keep its key. That note answers for the change.
            if (std::any_of(now->second.before.begin(), now->second.before.end(), [&](DWORD earlier) {
                    const auto was = before.find(earlier);
                    const auto is = after.find(earlier);
                    return was != before.end() && is != after.end() && was->second.accidental != is->second.accidental;
                }))
                continue;
            if (touched(old.measure))
                continue;
            problems.push_back(what + " changed the accidental of note #" + std::to_string(id) + " at " +
                               was.measure + " x " + std::to_string(now->second.x) + " from " +
                               std::to_string(was.accidental) + " to " + std::to_string(now->second.accidental));
        }
        Report(problems);
    }

    // Runs a command that enters or deletes notes: every grace note it
    // keeps still leads into the notes it led into, where those stay (a
    // note entered at their place joins them into a chord, and the grace
    // note then leads into the chord). A grace note whose note went leads
    // into the next one. Where a measure with no room put the grace note on
    // the place of several notes of its voice, before or after, it may lead
    // into any of them.
    void KeepsGraceLeads(const std::string& what, const std::function<void()>& command)
    {
        const std::map<DWORD, kvtest::GraceLead> before = kvtest::GraceLeads(Doc());
        const kvtest::Music was = kvtest::MusicOf(Doc());
        command();
        const std::map<DWORD, kvtest::GraceLead> after = kvtest::GraceLeads(Doc());
        const kvtest::Music is = kvtest::MusicOf(Doc());
        std::set<DWORD> notes;
        for (const auto& [where, line] : is)
            for (const kvtest::Sounded& s : line) {
                notes.insert(s.notes.begin(), s.notes.end());
                notes.insert(s.id);
            }
        std::vector<std::string> problems;
        for (const auto& [grace, lead] : before) {
            // Of notes it may lead into any one, those that stay.
            std::vector<DWORD> led;
            std::copy_if(lead.notes.begin(), lead.notes.end(), std::back_inserter(led),
                         [&](DWORD id) { return notes.count(id) != 0; });
            const auto now = after.find(grace);
            if (now == after.end() || led.empty() || (!lead.shared && led.size() != lead.notes.size()))
                continue;
            const std::vector<DWORD>& leads = now->second.notes;
            const auto leadsNow = [&](DWORD id) { return std::find(leads.begin(), leads.end(), id) != leads.end(); };
            const bool shared = lead.shared || now->second.shared;
            if (!(shared ? std::any_of(led.begin(), led.end(), leadsNow)
                         : std::all_of(led.begin(), led.end(), leadsNow)))
                problems.push_back(what + " moved grace note #" + std::to_string(grace) +
                                   " to lead into another note: " + VoiceHolding(was, grace) + ", now " +
                                   VoiceHolding(is, grace));
        }
        Report(problems);
    }

    // A delete at the caret takes one entry away, and with it a tremolo it
    // is an end of: every other tremolo still joins the two entries it
    // joined, however the voice is placed again. The entry taken is the
    // first the voice no longer plays; where the entries before it sound
    // alike, it may be any of them, and their tremolos are left unjudged.
    void KeepsTremoloPairs(const std::string& what, const std::function<void()>& command)
    {
        const std::map<std::pair<size_t, BYTE>, TremoloVoice> before = TremoloVoices(Doc());
        command();
        const std::vector<CKVMeas*> measures = AllMeasures(Doc());
        std::vector<std::string> problems;
        for (const auto& [where, was] : before) {
            const auto& [m, voice] = where;
            if (m >= measures.size() || !measures[m])
                continue;
            const TremoloVoice is = ReadTremoloVoice(*measures[m], voice);
            const size_t size = was.line.size();
            size_t gone = size;
            size_t alike = size;
            if (is.line.size() + 1 == size) {
                gone = 0;
                while (gone < is.line.size() && was.line[gone].SameNotes(is.line[gone]))
                    ++gone;
                alike = gone;
                while (alike > 0 && was.line[alike - 1].SameNotes(was.line[gone]))
                    --alike;
            } else if (is.line.size() != size) {
                continue;
            }
            for (size_t i : was.joined) {
                if (gone < size && i + 1 >= alike && i <= gone)
                    continue;
                if (!is.joined.count(gone < size && i > gone ? i - 1 : i))
                    problems.push_back(what + " parted the tremolo of entries " + std::to_string(i) + " and " +
                                       std::to_string(i + 1) + " of voice " + std::to_string(voice) +
                                       " in measure " + std::to_string(m) + ": " + kvtest::Described(was.line) +
                                       ", now " + kvtest::Described(is.line));
            }
        }
        Report(problems);
    }

    // The voice that holds a symbol, for reports: where it is and its line.
    static std::string VoiceHolding(const kvtest::Music& music, DWORD id)
    {
        for (const auto& [where, line] : music)
            if (std::any_of(line.begin(), line.end(), [&](const kvtest::Sounded& s) { return s.id == id; }))
                return kvtest::Described(where) + " " + kvtest::Described(line);
        return "nowhere";
    }

    // One voice of one measure that a paste reaches, read before it.
    struct PastedVoice {
        bool ossia;
        int staff;
        LONG meas;
        BYTE voice;
        kvtest::VoiceLine old;
        kvtest::VoiceLine pasted;
        short x;
        int length;
        // Music of several voices pasted into one: its order is the paste's
        // to choose, but no more of its timed symbols may share a place than
        // `shared`, those that shared one in the old music or in a voice of
        // the pasted.
        bool merged = false;
        size_t shared = 0;
    };

    // Where a staff stands among the master or ossia staves; -1 when it is
    // neither.
    int StaffIndex(CKVStaff* staff, bool& ossia)
    {
        CKVSystem* system = Master();
        for (bool o : {false, true}) {
            CKVStaffPtrArray* list = o ? system->m_pOssiaStaffArray : system->m_pStaffArray;
            for (int s = 0; list && s < list->GetSize(); ++s) {
                if (list->GetAt(s) == staff) {
                    ossia = o;
                    return s;
                }
            }
        }
        return -1;
    }

    CKVMeas* LiveMeas(const PastedVoice& at)
    {
        CKVStaffPtrArray* list = at.ossia ? Master()->m_pOssiaStaffArray : Master()->m_pStaffArray;
        CKVStaff* staff = list && at.staff < list->GetSize() ? list->GetAt(at.staff) : nullptr;
        return staff && at.meas < staff->GetMeasNum() ? staff->GetMeas(at.meas) : nullptr;
    }

    // The voices a paste of `image` at the cursor reaches, read before it:
    // each image staff goes to the block's staff from the cursor's on, each
    // image measure that holds symbols to the measure as far from the
    // cursor's; into `voice` (0: each voice into its own). A voice the paste
    // cannot order is judged only by its places: music of several voices
    // pasted into one; one it cannot judge is left out: a voice with no
    // timed symbol pasted (its grace notes keep their own
    // places), notes pasted onto a drum staff, which take their keys from
    // their places there.
    std::vector<PastedVoice> PasteReaches(CKVSystem& image, unsigned char voice, short x)
    {
        std::vector<PastedVoice> reached;
        CKVBlock* block = DropBlock();
        if (!block || !DropStaff())
            return reached;
        const LONG first = block->m_nFirstMeas + Doc().m_nCurMeas;
        for (short k = 0; k < image.GetStaffNum() && Doc().m_nCurStaff + k < block->GetStaffNum(); ++k) {
            CKVStaff* from = image.GetStaff(k);
            CKVStaff* into = block->GetStaff(static_cast<short>(Doc().m_nCurStaff + k));
            bool ossia = false;
            const int index = into ? StaffIndex(into, ossia) : -1;
            if (!from || index < 0 || OntoDrums(*from, *into))
                continue;
            const int shift = static_cast<short>(from->m_wStaffWord) - static_cast<short>(into->m_wStaffWord);
            for (LONG j = 0; j < from->GetMeasNum() && first + j < into->GetMeasNum(); ++j) {
                CKVMeas* source = from->GetMeas(j);
                CKVMeas* target = into->GetMeas(first + j);
                if (!source || source->GetMsgNum() == 0 || !target || target->m_nLength <= 0 ||
                    target->IsRestCompMeas(nullptr) != 0)
                    continue;
                std::map<int, kvtest::VoiceLine> lines;
                for (int v = 1; v <= CKVMeas::VOICES; ++v)
                    if (kvtest::VoiceLine line = kvtest::MusicOfVoice(*source, v); !line.empty())
                        lines[v] = std::move(line);
                if (voice != 0 && lines.size() > 1) {
                    kvtest::VoiceLine old = kvtest::MusicOfVoice(*target, voice);
                    size_t shared = SharedPlaces(old);
                    kvtest::VoiceLine all;
                    for (const auto& [v, line] : lines) {
                        shared += SharedPlaces(line);
                        all.insert(all.end(), line.begin(), line.end());
                    }
                    reached.push_back({ossia, index, first + j, voice, std::move(old), std::move(all), x,
                                       target->m_nLength, true, shared});
                    continue;
                }
                for (auto& [v, line] : lines) {
                    if (std::all_of(line.begin(), line.end(), [](const kvtest::Sounded& s) { return s.grace; }))
                        continue;
                    for (kvtest::Sounded& s : line)
                        for (auto& key : s.keys)
                            key.first = kvpitch::ClampKey(key.first + shift);
                    const BYTE into = voice != 0 ? voice : static_cast<BYTE>(v);
                    reached.push_back({ossia, index, first + j, into, kvtest::MusicOfVoice(*target, into),
                                       std::move(line), x, target->m_nLength});
                }
            }
        }
        return reached;
    }

    // The ticks a symbol sounds for, from its notated length as the drop
    // works it out again: the play time stored with it may be one an
    // earlier command left behind.
    static int Ticks(const kvtest::Sounded& s)
    {
        return s.grace ? 0 : static_cast<int>(s.lengthNum / s.lengthDen);
    }

    // The old music with the pasted music after its first `k` symbols; with
    // overwrite, the pasted symbols (a beam group whole) that would run past
    // the measure are refused, and the old music that the time of the others
    // covers from there goes with the grace notes that lead into it.
    // `origins` gets, for each symbol of the result, its index in the old
    // music, or -1 for a pasted one.
    static kvtest::VoiceLine Merged(const PastedVoice& at, size_t k, bool overwrite,
                                    std::vector<int>* origins = nullptr)
    {
        std::vector<int> from(k);
        std::iota(from.begin(), from.end(), 0);
        kvtest::VoiceLine merged(at.old.begin(), at.old.begin() + static_cast<std::ptrdiff_t>(k));
        int running = 0;
        for (const kvtest::Sounded& s : merged)
            running += Ticks(s);
        // A beam group is pasted whole or not at all.
        int covered = 0;
        for (size_t i = 0; i < at.pasted.size();) {
            size_t end = i + 1;
            while (end < at.pasted.size() && at.pasted[end].entry == at.pasted[i].entry)
                ++end;
            int ticks = 0;
            for (size_t j = i; j < end; ++j)
                ticks += Ticks(at.pasted[j]);
            const bool refused = overwrite && ticks > 0 && running + ticks > at.length;
            for (size_t j = i; j < end; ++j)
                if (!refused || at.pasted[j].grace) {
                    merged.push_back(at.pasted[j]);
                    from.push_back(-1);
                }
            if (!refused) {
                running += ticks;
                covered += ticks;
            }
            i = end;
        }
        std::vector<bool> taken(at.old.size(), false);
        if (overwrite) {
            int ticks = 0;
            for (size_t i = k; i < at.old.size() && ticks < covered; ++i) {
                if (at.old[i].grace)
                    continue;
                taken[i] = true;
                ticks += Ticks(at.old[i]);
            }
            // Grace notes lead into the next timed symbol of the line.
            for (size_t i = at.old.size(); i-- > k;)
                if (at.old[i].grace && i + 1 < at.old.size() && taken[i + 1])
                    taken[i] = true;
        }
        for (size_t i = k; i < at.old.size(); ++i)
            if (!taken[i]) {
                merged.push_back(at.old[i]);
                from.push_back(static_cast<int>(i));
            }
        if (origins)
            *origins = std::move(from);
        return merged;
    }

    // The tremolo flags of a line's symbols, for a report: " (flags at x
    // ...)", or nothing when none carries one.
    static std::string TremoloFlags(const kvtest::VoiceLine& line)
    {
        std::string text;
        for (const kvtest::Sounded& s : line)
            if (s.tremolo != 0)
                text += " " + std::to_string(s.tremolo) + " at " + std::to_string(s.x);
        return text.empty() ? text : " (tremolo flags" + text + ")";
    }

    // The index of the first note or chord of a line after `i`; the line's
    // size when none follows.
    static size_t NextSounding(const kvtest::VoiceLine& line, size_t i)
    {
        size_t next = i + 1;
        while (next < line.size() && line[next].rest)
            ++next;
        return next;
    }

    // Whether the old notes of a merged line carry the tremolo flags they
    // must: a tremolo joins a note and the next note of its voice, so an old
    // one stays where the paste kept both its notes and put nothing between
    // them, and goes whole (its notes lose their flags) where it did not.
    // Only the old pairs are judged: neither what was pasted nor a flag
    // that no pair explains.
    static bool KeepsTremolos(const PastedVoice& at, const kvtest::VoiceLine& merged,
                              const std::vector<int>& origins, const kvtest::VoiceLine& now)
    {
        constexpr WORD kStart = MSGFLAG_TREMOLO_START;
        constexpr WORD kEnd = MSGFLAG_TREMOLO_END;
        const auto placeOf = [&](size_t old) {
            const auto found = std::find(origins.begin(), origins.end(), static_cast<int>(old));
            return static_cast<size_t>(found - origins.begin());
        };
        for (size_t i = 0; i < at.old.size(); ++i) {
            const size_t j = NextSounding(at.old, i);
            if (!(at.old[i].tremolo & kStart) || j == at.old.size() || !(at.old[j].tremolo & kEnd))
                continue;
            const size_t first = placeOf(i);
            const size_t second = placeOf(j);
            const bool kept =
                first < merged.size() && second < merged.size() && NextSounding(merged, first) == second;
            if ((first < merged.size() && ((now[first].tremolo & kStart) != 0) != kept) ||
                (second < merged.size() && ((now[second].tremolo & kEnd) != 0) != kept))
                return false;
        }
        return true;
    }

    // How many timed symbols of a line stand at the place of one before them.
    static size_t SharedPlaces(const kvtest::VoiceLine& line)
    {
        std::set<short> places;
        size_t shared = 0;
        for (const kvtest::Sounded& s : line)
            if (!s.grace && !places.insert(s.x).second)
                ++shared;
        return shared;
    }

    static bool SameNotes(kvtest::VoiceLine a, kvtest::VoiceLine b)
    {
        if (a.size() != b.size())
            return false;
        kvtest::OrderPiledGraceNotes(a, b);
        return std::equal(a.begin(), a.end(), b.begin(),
                          [](const kvtest::Sounded& s, const kvtest::Sounded& t) { return s.SameNotes(t); });
    }

    // Judges each voice a paste reached: it holds the old music before the
    // caret, the pasted music in its order, then the old music from the
    // caret on, each in its order (with overwrite as Merged says). The old
    // timed symbols left of the caret by more than a staff space count
    // before it, those at or right of it after it; the ones in between may
    // stand either side, as the beam groups they belong to decide.
    void JudgePaste(const std::vector<PastedVoice>& reached, bool overwrite, const std::string& what)
    {
        std::vector<std::string> problems;
        for (const PastedVoice& at : reached) {
            CKVMeas* live = LiveMeas(at);
            if (!live)
                continue;
            const kvtest::VoiceLine now = kvtest::MusicOfVoice(*live, at.voice);
            if (at.merged) {
                if (SharedPlaces(now) > at.shared)
                    problems.push_back(what + " into " + (at.ossia ? "ossia staff " : "staff ") +
                                       std::to_string(at.staff) + " measure " + std::to_string(at.meas) + " voice " +
                                       std::to_string(at.voice) + " put two symbols of the voice at one place: old " +
                                       kvtest::Described(at.old) + ", now " + kvtest::Described(now));
                continue;
            }
            const short fromX = static_cast<short>(at.x - nCurStaffSpace);
            bool right = false;
            bool tremolos = false;
            for (size_t k = 0; k <= at.old.size() && !(right && tremolos); ++k) {
                bool plausible = true;
                for (size_t i = 0; i < at.old.size(); ++i) {
                    const kvtest::Sounded& s = at.old[i];
                    if (!s.grace && ((i < k && s.x >= at.x) || (i >= k && s.x < fromX)))
                        plausible = false;
                }
                std::vector<int> origins;
                const kvtest::VoiceLine merged = Merged(at, k, overwrite, &origins);
                if (plausible && SameNotes(now, merged)) {
                    right = true;
                    tremolos = tremolos || KeepsTremolos(at, merged, origins, now);
                }
            }
            if (right && !tremolos)
                problems.push_back(
                    what + " into " + (at.ossia ? "ossia staff " : "staff ") + std::to_string(at.staff) +
                    " measure " + std::to_string(at.meas) + " voice " + std::to_string(at.voice) + " at " +
                    std::to_string(at.x) + (overwrite ? " with overwrite" : "") +
                    " did not keep whole the tremolos it left whole, or take whole the others: old " +
                    kvtest::Described(at.old) + TremoloFlags(at.old) + ", now " + kvtest::Described(now) +
                    TremoloFlags(now));
            if (!right)
                problems.push_back(what + " into " + (at.ossia ? "ossia staff " : "staff ") + std::to_string(at.staff) +
                                   " measure " + std::to_string(at.meas) + " voice " + std::to_string(at.voice) +
                                   " at " + std::to_string(at.x) + (overwrite ? " with overwrite" : "") +
                                   " did not put the pasted music between the old: old " + kvtest::Described(at.old) +
                                   ", pasted " + kvtest::Described(at.pasted) + ", now " + kvtest::Described(now));
        }
        Report(problems);
    }

    // --- Checks -----------------------------------------------------------------

    void Run(const std::function<void()>& command) { Report(Spelled(kvtest::CheckedStep(Doc(), command))); }

    // The notes whose stored key a step left other than the key they show
    // (their place, the clef, the key signature, the accidentals in force
    // and what a tie carries), added to the step's faults.
    std::vector<std::string> Spelled(std::vector<std::string> problems)
    {
        for (const std::string& line : kvtest::SpellingProblems(Doc()))
            problems.push_back("a note shows another key than it sounds: " + line);
        return problems;
    }

    // Runs a command whose result tells whether it refused (true when it
    // did): a command refuses whole, so a refusal must leave the document as
    // it was, compared as `compared` says.
    void Refusable(const std::string& what, const std::function<bool()>& command,
                   unsigned compared = kvtest::kEverything)
    {
        bool refused = false;
        const std::vector<std::string> changes = kvtest::QueryChanges(
            Doc(), [&] { refused = command(); }, compared);
        if (!refused)
            return;
        std::vector<std::string> problems;
        for (const std::string& change : changes)
            problems.push_back(what + " refused but changed " + change);
        Report(problems);
    }

    // A measure near its record limits: what it holds, and whether the
    // caret or the selection reaches it.
    struct AtLimits {
        std::vector<unsigned char> content;
        bool reached = false;
    };

    // The measures of the staves near their record limits now.
    std::vector<AtLimits> MeasuresAtLimits()
    {
        std::vector<AtLimits> found;
        for (short s = 0; Master() && s < Staves(); ++s) {
            CKVStaff* staff = Master()->GetStaff(s);
            for (LONG m = 0; staff && m < staff->GetMeasNum(); ++m) {
                CKVMeas* meas = staff->GetMeas(m);
                if (meas && kvtest::NearItsLimits(*meas))
                    found.push_back({kvtest::ContentOf(*meas), Reached(*meas, *staff, m)});
            }
        }
        return found;
    }

    // Whether the caret stands in measure `index` of a staff or the
    // selection reaches it: every page selected, or a record that selects
    // it in a block that shows it, on the record's page.
    bool Reached(CKVMeas& meas, CKVStaff& staff, LONG index)
    {
        if (Doc().m_pCurMeas == &meas || Doc().m_bSelectAllPages)
            return true;
        CKVBackupPtrArray* records = Doc().m_pSelRectArray;
        for (int p = 0; records && records->GetSize() > 0 && p < Pages(); ++p) {
            CKVPage* page = Doc().GetPage(static_cast<short>(p));
            for (short b = 0; page && b < page->GetBlockNum(); ++b) {
                CKVBlock* block = page->GetBlock(b);
                const bool spans =
                    block && index >= block->m_nFirstMeas && index < block->m_nFirstMeas + block->m_nMeasCount;
                bool shown = false;
                for (short st = 0; spans && st < block->GetStaffNum(); ++st)
                    shown = shown || block->GetStaff(st) == &staff;
                for (int r = 0; shown && r < records->GetSize(); ++r) {
                    const auto* rec = static_cast<const SelRect*>(records->GetAt(r));
                    if (rec && (!rec->pPage || rec->pPage == page) && selhit::Selects(*rec, block, &meas))
                        return true;
                }
            }
        }
        return false;
    }

    // Whether the step touched a measure near its record limits: one such
    // measure went, came or changed what it holds (an undo or a redo brings
    // one back), the caret or the selection reached one as the step began or
    // as it ends, or the step aimed a command at a holder standing at a limit.
    bool TouchedAMeasureAtLimits()
    {
        if (aiming)
            return true;
        const std::vector<AtLimits> now = MeasuresAtLimits();
        const auto reached = [](const AtLimits& m) { return m.reached; };
        if (std::any_of(startAtLimits.begin(), startAtLimits.end(), reached) ||
            std::any_of(now.begin(), now.end(), reached) || now.size() != startAtLimits.size())
            return true;
        // Each measure there now held the same as one there before, each
        // one once.
        std::vector<bool> matched(startAtLimits.size());
        for (const AtLimits& measure : now) {
            size_t i = 0;
            while (i < startAtLimits.size() && (matched[i] || startAtLimits[i].content != measure.content))
                ++i;
            if (i == startAtLimits.size())
                return true;
            matched[i] = true;
        }
        return false;
    }

    void Report(std::vector<std::string> problems)
    {
        if (problems.empty())
            return;
        // A fault of a step that touched a measure at its record limits is
        // told apart from one any score meets: only a crowded score can meet
        // it.
        if (GetParam().crowded && TouchedAMeasureAtLimits())
            for (std::string& p : problems)
                p = "with a measure at its record limits: " + p;
        if (std::getenv("KV_INTEGRITY_SURVEY")) {
            // Each kind of fault once, with the step that first showed it.
            for (std::string p : problems) {
                std::string key;
                for (char c : p)
                    if (!std::isdigit(static_cast<unsigned char>(c)))
                        key += c;
                if (!seen.insert(key).second)
                    continue;
                std::printf("seed %u step %d after %s: %s\n", GetParam().seed, step, trace.back().c_str(), p.c_str());
                if (std::getenv("KV_INTEGRITY_SURVEY")[0] == '2')
                    for (const std::string& line : trace)
                        std::printf("      %s\n", line.c_str());
            }
            return;
        }
        std::string steps;
        for (const std::string& line : trace)
            steps += "\n    " + line;
        ADD_FAILURE() << "seed " << GetParam().seed << (GetParam().recording ? " recording" : " not recording")
                      << ", step " << step << kvtest::Joined(problems) << "\n  the last steps:" << steps;
    }

    void History()
    {
        const bool undo = Chance(60);
        Note(undo ? "undo" : "redo");
        if (undo)
            Doc().MultiUndoStart();
        else
            Doc().MultiRedoStart();
        std::vector<std::string> problems = kvtest::IntegrityProblems(Doc());
        const std::vector<std::string> reload = kvtest::ReloadProblems(Doc());
        problems.insert(problems.end(), reload.begin(), reload.end());
        Report(Spelled(problems));
    }

    std::unique_ptr<kvtest::ScoreBuilder> score;
    std::mt19937 rng;
    std::mt19937 variety;
    std::mt19937 crowding;
    std::mt19937 lineDrags;
    std::mt19937 memoryFailures;
    std::mt19937 holders;
    std::mt19937 music;
    std::mt19937 pitches;
    std::mt19937 notation;
    // The stream the commands draw from: their own, or the holders' while a
    // command aimed at a holder draws.
    std::mt19937* draws = &rng;
    Met met;
    // The step the score was made at.
    int born = 0;
    // A run from a file: the whole file it starts from, window kept, and
    // the staves, measures and pages it starts with.
    std::vector<unsigned char> startFile;
    std::string kept;
    int startStaves = 0;
    int startMeasures = 0;
    int startPages = 0;
    std::deque<std::string> trace;
    unsigned char* image = nullptr;
    DWORD imageSize = 0;
    int step = 0;
    // The measures near their record limits as the step began (none in a
    // run that is not crowded), and whether a command aimed at a holder at
    // its limit is being made.
    std::vector<AtLimits> startAtLimits;
    bool aiming = false;
    std::set<std::string> seen;
};

TEST_P(IntegrityRandomTest, EveryStepLeavesAWholeScore)
{
    rng.seed(GetParam().seed);
    variety.seed(GetParam().seed);
    const int steps = GetParam().steps > 0 ? GetParam().steps : StepsPerRun();
    for (step = 1; step <= steps && !HasFailure(); ++step) {
        while (trace.size() > kTraceLength)
            trace.pop_front();
        KeepCrowded();
        if (GetParam().crowded)
            startAtLimits = MeasuresAtLimits();
        const int roll = Pick(100);
        if (roll < 15) {
            Select();
            Report(kvtest::IntegrityProblems(Doc()));
        } else if (roll < 22) {
            MoveCursor();
            Report(kvtest::IntegrityProblems(Doc()));
        } else if (roll < 35) {
            if (Doc().IsReqBackup())
                History();
        } else if (Staves() == 0 || Measures() == 0) {
            // A score emptied of staves or measures is given some back (or
            // its emptying undone) before anything else is done to it.
            Refill();
        } else {
            if (std::uniform_int_distribution<int>(0, kLineDragEvery - 1)(lineDrags) == 0)
                DragALine();
            if (std::uniform_int_distribution<int>(0, kMemoryFailsEvery - 1)(memoryFailures) == 0)
                BeamWhileMemoryFails();
            if (std::uniform_int_distribution<int>(0, kMusicEvery - 1)(music) == 0)
                MusicStep();
            if (std::uniform_int_distribution<int>(0, kPitchEvery - 1)(pitches) == 0)
                PitchStep();
            if (std::uniform_int_distribution<int>(0, kNotationEvery - 1)(notation) == 0)
                NotationStep();
            if (GetParam().crowded && std::uniform_int_distribution<int>(0, kHolderEvery - 1)(holders) == 0)
                AimAtAHolder();
            // A fault of the line or the aimed command ends the run before
            // the step's own command blurs it.
            while (!HasFailure() && !Command()) {
            }
        }
        if (step % kQueryEvery == 0 && !HasFailure())
            AskQueries();
    }
    if (GetParam().crowded)
        std::printf("%s\n", met.Line(GetParam()).c_str());
}

// "SxM" as staves and measures; false when the text is not of that form or
// out of bounds.
bool ReadShape(const char* text, int most, RunParam& run)
{
    int staves = 0;
    long measures = 0;
    if (!text || std::sscanf(text, "%dx%ld", &staves, &measures) != 2 || staves < 0 || staves > most ||
        measures < 0 || measures > 1000)
        return false;
    run.staves = static_cast<short>(staves);
    run.measures = static_cast<LONG>(measures);
    return true;
}

// The runs: the list below, or the seeds of KV_INTEGRITY_SEEDS ("FIRST" or
// "FIRST-LAST") on the score of KV_INTEGRITY_SHAPE ("STAVESxMEASURES", 3x9
// unless set), or on the score of KV_INTEGRITY_FILE in the window of
// KV_INTEGRITY_WINDOW (the whole score unless set), with undo recording off
// when KV_INTEGRITY_RECORDING is 0.
std::vector<RunParam> Runs()
{
    const char* seeds = std::getenv("KV_INTEGRITY_SEEDS");
    const char* crowdedText = std::getenv("KV_INTEGRITY_CROWDED");
    const bool crowded = crowdedText && std::atoi(crowdedText) != 0;
    if (!seeds || !*seeds) {
        // A few short runs on windows of a real score, where it is there.
        const std::optional<std::filesystem::path> atraing = kvtest::SharedEncoreFile("atraing.enc");
        const std::string real = atraing ? atraing->string() : std::string("../shared/encore/atraing.enc");
        std::vector<RunParam> runs {RunParam {11u, true},          RunParam {29u, true},
                                    RunParam {47u, true},          RunParam {83u, false},
                                    RunParam {1001u, true, 1, 9},  RunParam {1003u, true, 2, 5},
                                    RunParam {1005u, true, 4, 12}, RunParam {1007u, true, 1, 30},
                                    RunParam {1u, true, 3, 10, false, real, kFileRunSteps},
                                    RunParam {2u, false, 3, 10, false, real, kFileRunSteps},
                                    RunParam {3u, true, 8, 20, false, real, kFileRunSteps}};
        for (RunParam& run : runs)
            run.crowded = run.crowded || crowded;
        return runs;
    }
    unsigned first = 0;
    unsigned last = 0;
    const int read = std::sscanf(seeds, "%u-%u", &first, &last);
    if (read < 2)
        last = first;
    RunParam shape {0u, true};
    if (const char* file = std::getenv("KV_INTEGRITY_FILE"); file && *file) {
        shape.file = file;
        shape.staves = 0;
        shape.measures = 0;
        ReadShape(std::getenv("KV_INTEGRITY_WINDOW"), 255, shape);
    } else {
        RunParam read = shape;
        if (ReadShape(std::getenv("KV_INTEGRITY_SHAPE"), 16, read) && read.staves > 0 &&
            read.measures >= kMinMeasures)
            shape = read;
    }
    if (const char* text = std::getenv("KV_INTEGRITY_RECORDING"))
        shape.recording = std::atoi(text) != 0;
    shape.crowded = crowded;
    std::vector<RunParam> runs;
    for (unsigned seed = first; read >= 1 && seed <= last; ++seed) {
        shape.seed = seed;
        runs.push_back(shape);
        if (seed == ~0u)
            break;
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Runs, IntegrityRandomTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<RunParam>& info) {
                             const RunParam& run = info.param;
                             const bool whole = !run.file.empty() && run.staves == 0 && run.measures == 0;
                             return "Seed" + std::to_string(run.seed) + (run.recording ? "Recording" : "NotRecording") +
                                    (whole ? "Whole" : std::to_string(run.staves) + "x" + std::to_string(run.measures)) +
                                    (run.crowded ? "Crowded" : "") + (run.file.empty() ? "" : "FromFile");
                         });

} // namespace
