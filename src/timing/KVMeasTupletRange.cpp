// Making the notes of a range into tuplets: each run of symbols with one
// tuplet word gets a tuplet symbol and is beamed.

#include "model/KVMeas.h"

#include "model/ImportState.h"
#include "model/KVMsg.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/TickMath.h"
#include "timing/TupletLinks.h"
#include "timing/TupletState.h"

#include <vector>

namespace {

enum class RangeMode {
    Counted,  // a run closes when it holds as many symbols as the word says
    Whole,    // every following symbol with the same word joins
    Imported, // counted outside an import; a chord is carried by its top note
};

// A run that a range walk is gathering, with the form its tuplet takes.
struct RangeRun : tuplets::OpenRun {
    WORD style = 0;
};

class RangeTuplets {
public:
    RangeTuplets(CKVMeas& meas, BYTE voice, RangeMode mode) : m_meas(meas), m_voice(voice), m_mode(mode) {}

    void Run(short x1, short x2)
    {
        if (!m_meas.m_pSystem)
            return;
        m_x1 = x1;
        m_x2 = x2;
        m_meas.ResetGetNextMsg(kChordsWhole, kWalkTreeOrder, kWalkOwnStaff, kWalkTimedOnly);
        const std::vector<DWORD> walk = measplace::WalkIds(m_meas);

        // The old tuplets go first; the walk list stays as it is, so that
        // one that reaches outside the range is handed to a note there.
        for (DWORD id : walk) {
            CKVMsg* msg = m_meas.m_pSystem->GetMsgFromMap(id);
            if (msg && InRange(*msg)) {
                SetTupletDeleted(0);
                msg->DeleteTuplet();
            }
        }

        // Beaming rebuilds the walk list; the copy is walked. A run is
        // gathered whole before its tuplet is made, so that a carrier
        // without room for the reference still counts in its run.
        tuplets::GatherRuns(*m_meas.m_pSystem, walk, *this);
    }

    // What tuplets::GatherRuns asks of the walk.
    bool Takes(const CKVMsg& msg) const { return InRange(msg) && msg.m_wObjWord != 0; }
    bool IsOpen(tuplets::RunKind kind) const { return m_open[kind].IsOpen(); }
    size_t Count(tuplets::RunKind kind) const { return m_open[kind].Count(); }
    void LetGo(tuplets::RunKind kind) { m_open[kind] = RangeRun(); }
    bool Stopped() const { return m_outOfMemory; }
    tuplets::Span SpanOf(tuplets::RunKind kind) const { return m_open[kind].Places(); }

    bool Joins(tuplets::RunKind kind, const CKVMsg& msg) const
    {
        return msg.m_wObjWord == m_open[kind].word && !IsFull(kind, msg);
    }

    // A symbol without a note to carry the tuplet opens nothing.
    void Start(tuplets::RunKind kind, CKVMsg& msg)
    {
        CKVMsg* carrier = CarrierOf(msg);
        if (!carrier)
            return;
        m_open[kind].Start(msg, *carrier);
        m_open[kind].style = bImportConverting ? GetImportTupletStyle() : tuplets::FormOf(msg);
    }

    void Join(tuplets::RunKind kind, CKVMsg& msg)
    {
        CKVMsg* carrier = CarrierOf(msg);
        if (!carrier)
            return;
        m_open[kind].Join(msg, *carrier);
    }

    // The run gets its tuplet, where its carriers take it, and is beamed
    // unless a normal symbol ended a run of grace notes. Out of memory, the
    // range ends there.
    void Close(tuplets::RunKind kind, bool beam)
    {
        RangeRun& open = m_open[kind];
        if (!open.IsOpen())
            return;
        if (CKVMsg* tuplet = tuplets::Make(m_meas, open.run, open.style, m_outOfMemory))
            tuplet->m_wHeadType = static_cast<WORD>(open.run.carriers.size());
        const short firstX = open.firstX;
        const short lastX = open.lastX;
        open = RangeRun();
        if (beam && !m_outOfMemory)
            m_meas.BindGroupByBeam(m_voice, firstX, lastX, kStemOfVoice);
    }

private:
    bool InRange(const CKVMsg& msg) const
    {
        return tickmath::IsNoteRestChord(msg) && msg.m_byVoice == m_voice && msg.m_nPosX >= m_x1 &&
               msg.m_nPosX <= m_x2;
    }

    CKVMsg* CarrierOf(CKVMsg& msg) const
    {
        if (m_mode == RangeMode::Imported && msg.m_byKind == MSG_CHORD) {
            msg.ChordYOrder();
            return tuplets::Carrier(&msg, true);
        }
        return tuplets::Carrier(&msg, false);
    }

    bool IsFull(tuplets::RunKind kind, const CKVMsg& msg) const
    {
        if (m_mode == RangeMode::Whole || bImportConverting)
            return false;
        return m_open[kind].run.carriers.size() >= (msg.m_wObjWord & 0xFFu);
    }

    CKVMeas& m_meas;
    BYTE m_voice;
    RangeMode m_mode;
    short m_x1 = 0;
    short m_x2 = 0;
    RangeRun m_open[2];
    bool m_outOfMemory = false;
};

} // namespace

void CKVMeas::MakeRangeTupletMsg(BYTE voice, short x1, short x2)
{
    RangeTuplets(*this, voice, RangeMode::Counted).Run(x1, x2);
}

void CKVMeas::MakeRangeTupletMsgByMenu(BYTE voice, short x1, short x2)
{
    RangeTuplets(*this, voice, RangeMode::Whole).Run(x1, x2);
}

void CKVMeas::EncMakeRangeTupletMsg(BYTE voice, short x1, short x2)
{
    RangeTuplets(*this, voice, RangeMode::Imported).Run(x1, x2);
}
