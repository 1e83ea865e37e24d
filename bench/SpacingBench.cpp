// Note spacing runs after every edit: re-spacing a whole score, sharing out
// its block widths and re-flowing its blocks should grow no worse than
// linearly with the score, and re-spacing one column (one edit, undo on)
// should not grow with it at all.
//
// Argument: measures of the generated score (4 staves, 8 symbols per
// measure). Compare 40 and 400.
//
// A measure of 213 symbols spaced by time, and a real score: every column of
// atraing.enc spaced naturally (argument 0) or by note values (1), and its
// most crowded measure spaced by time.
// Spacing writes accidentals only where it moved a note past another at its
// step, so it costs little more than placing the notes.

#include "AtraingScore.h"
#include "GeneratedScores.h"
#include "Kvorel.h"
#include "support/ScoreGenerator.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

CKVDoc* Generated(LONG measures)
{
    return kvbench::GeneratedScore({4, measures, 8});
}

// The score of the benchmark's argument; null, the benchmark skipped, when
// it cannot be made.
CKVDoc* ScoreOf(benchmark::State& state)
{
    CKVDoc* doc = Generated(static_cast<LONG>(state.range(0)));
    if (!doc)
        state.SkipWithError("the score cannot be generated");
    return doc;
}

// Runs the spacing command with the given flags on every measure.
void Respace(benchmark::State& state, int blockWidths, int blockCounts)
{
    const LONG measures = static_cast<LONG>(state.range(0));
    CKVDoc* doc = ScoreOf(state);
    if (!doc)
        return;
    doc->m_bBackupRecord = 0;
    for (auto _ : state)
        doc->SetNoteSpace(0, 0, measures - 1, blockWidths, blockCounts, 1);
    state.counters["pages"] = doc->GetPageNum();
}

void BM_RespaceScore(benchmark::State& state)
{
    Respace(state, 0, 0);
}
BENCHMARK(BM_RespaceScore)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_RespaceBlockWidths(benchmark::State& state)
{
    Respace(state, 1, 0);
}
BENCHMARK(BM_RespaceBlockWidths)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

// Each block looks at the blocks after it: reported, not bounded.
void BM_RespaceBlockCounts(benchmark::State& state)
{
    Respace(state, 0, 1);
}
BENCHMARK(BM_RespaceBlockCounts)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_RespaceColumn(benchmark::State& state)
{
    const LONG measures = static_cast<LONG>(state.range(0));
    CKVDoc* doc = ScoreOf(state);
    if (!doc)
        return;
    doc->m_bBackupRecord = 1;
    const int column = static_cast<int>(measures / 2);
    for (auto _ : state) {
        doc->ResetBackup();
        doc->SetNoteSpace(0, column, column, 0, 0, 1);
    }
    doc->m_bBackupRecord = 0;
}
BENCHMARK(BM_RespaceColumn)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

// A measure of 213 symbols, about as crowded as a measure gets, spaced by
// time: the spacing's own cost, with nothing else to share it.
void BM_SpaceCrowdedMeasure(benchmark::State& state)
{
    constexpr int kCrowded = 213;
    CKVDoc* doc = kvbench::GeneratedScore({1, 2, kCrowded});
    if (!doc) {
        state.SkipWithError("the score cannot be generated");
        return;
    }
    doc->m_bBackupRecord = 0;
    CKVMeas* meas = doc->m_arrSystem.GetAt(0)->GetStaff(0)->GetMeas(0);
    for (auto _ : state)
        meas->NoteSpaceOrder(0, 1, 0, kWithGraceNotes);
    state.counters["symbols"] = meas->ResetGetNextMsg(kChordNotesSingly, kWalkTreeOrder, kWalkOwnStaff, kWalkKeepAll);
}
BENCHMARK(BM_SpaceCrowdedMeasure)->Unit(benchmark::kMicrosecond);

// atraing.enc as imported, undo off, made once; null, the benchmark skipped,
// when it is not there.
CKVDoc* Atraing(benchmark::State& state)
{
    static std::unique_ptr<CKVDoc> doc;
    if (!doc) {
        std::vector<BYTE> bytes = kvbench::AtraingBytes();
        auto made = std::make_unique<CKVDoc>();
        if (!bytes.empty() && kvbench::ImportAtraing(bytes, *made) == 1) {
            made->m_bBackupRecord = 0;
            doc = std::move(made);
        }
    }
    if (!doc)
        state.SkipWithError("atraing.enc is not there or does not import");
    return doc.get();
}

void BM_SpaceAtraing(benchmark::State& state)
{
    CKVDoc* doc = Atraing(state);
    if (!doc)
        return;
    const int last = static_cast<int>(doc->m_arrSystem.GetAt(0)->GetMeasNum()) - 1;
    for (auto _ : state)
        doc->SetNoteSpace(static_cast<int>(state.range(0)), 0, last, 0, 0, 1);
}
BENCHMARK(BM_SpaceAtraing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SpaceAtraingCrowdedMeasure(benchmark::State& state)
{
    CKVDoc* doc = Atraing(state);
    if (!doc)
        return;
    CKVSystem* master = doc->m_arrSystem.GetAt(0);
    CKVMeas* crowded = nullptr;
    size_t most = 0;
    for (short s = 0; s < master->GetStaffNum(); ++s)
        for (LONG m = 0; m < master->GetMeasNum(); ++m) {
            CKVMeas* meas = master->GetStaff(s)->GetMeas(m);
            // Every symbol, the members of chords and groups too.
            const auto symbols = static_cast<size_t>(
                meas->ResetGetNextMsg(kChordNotesSingly, kWalkTreeOrder, kWalkOwnStaff, kWalkKeepAll));
            if (symbols > most) {
                most = symbols;
                crowded = meas;
            }
        }
    if (!crowded)
        return;
    for (auto _ : state)
        crowded->NoteSpaceOrder(0, 1, 0, kWithGraceNotes);
    state.counters["symbols"] = static_cast<double>(most);
}
BENCHMARK(BM_SpaceAtraingCrowdedMeasure)->Unit(benchmark::kMicrosecond);

} // namespace
