#pragma once
// How tuplet symbols hang on their notes: the first note owns the symbol
// (and is its parent), every further note holds a reference without
// ownership; the symbol names its first note in its 32-bit word and its
// last note in its height. Shared by the tuplet routines; not part of the
// library's interface.

#include "MemoryGuard.h"
#include "document/KVDoc.h"
#include "document/RecordIO.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/NewObject.h"
#include "model/TickMath.h"
#include "platform/AllocHook.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tuplets {

using measplace::ChordNotes;
using measplace::LineSpacingOf;

// The index of the node's reference to msg; -1 when it holds none.
inline short RefIndex(const CKVObject& node, const CKVMsg* msg)
{
    if (!msg || msg->m_dwMsgId == 0)
        return -1;
    for (int i = 0; i < node.m_arrMsgRef.GetSize(); ++i) {
        const MsgRef* ref = node.m_arrMsgRef.GetAt(i);
        if (ref && ref->dwMsgId == msg->m_dwMsgId)
            return static_cast<short>(i);
    }
    return -1;
}

inline bool Holds(const CKVObject& node, const CKVMsg* msg)
{
    return RefIndex(node, msg) >= 0;
}

inline CKVMsg* FirstNote(CKVMsg& tuplet)
{
    return tuplet.m_pSystem ? tuplet.m_pSystem->GetMsgFromMap(tuplet.m_dwWord) : nullptr;
}

inline CKVMsg* LastNote(CKVMsg& tuplet)
{
    return tuplet.m_pSystem ? tuplet.m_pSystem->GetMsgFromMap(static_cast<DWORD>(tuplet.m_lHeight)) : nullptr;
}

inline void SetFirst(CKVMsg& tuplet, const CKVMsg& note)
{
    tuplet.m_dwWord = note.m_dwMsgId;
}

inline void SetLast(CKVMsg& tuplet, const CKVMsg& note)
{
    tuplet.m_lHeight = static_cast<LONG>(note.m_dwMsgId);
}

// The note that carries a tuplet for a symbol: a note or rest itself, a
// chord its first (or last) member note; null for a chord without notes.
inline CKVMsg* Carrier(CKVMsg* msg, bool lastOfChord)
{
    if (!msg || msg->m_byKind != MSG_CHORD)
        return msg;
    const std::vector<CKVMsg*> notes = ChordNotes(*msg);
    if (notes.empty())
        return nullptr;
    return lastOfChord ? notes.back() : notes.front();
}

// Adds a reference to the tuplet. The owner becomes its parent; a further
// holder leaves the parent as it was. False when the holder refuses it, as
// one whose record is full does.
inline bool Attach(CKVMsg& holder, CKVMsg* tuplet, BYTE owner)
{
    if (!tuplet || !kvrec::HasRoomFor(holder))
        return false;
    CKVObject* parent = tuplet->m_pParent;
    const BYTE parentKind = tuplet->m_byParentKind;
    if (holder.AddMsg(tuplet, owner, kParentHere) < 0)
        return false;
    if (!owner) {
        tuplet->m_pParent = parent;
        tuplet->m_byParentKind = parentKind;
    }
    return true;
}

// Makes holder the owner of the tuplet, adding its reference when it has
// none yet.
inline bool MakeOwner(CKVMsg& holder, CKVMsg* tuplet)
{
    const short index = RefIndex(holder, tuplet);
    if (index < 0)
        return Attach(holder, tuplet, 1);
    holder.m_arrMsgRef.GetAt(index)->byOwner = 1;
    tuplet->m_pParent = &holder;
    tuplet->m_byParentKind = holder.m_byObjKind;
    return true;
}

// Drops the holder's reference; the symbol lives on.
inline void Drop(CKVMsg& holder, CKVMsg* tuplet)
{
    const short index = RefIndex(holder, tuplet);
    if (index >= 0)
        holder.RemoveAt(index);
}

// Passes the note's place in the tuplet's run, as owner or holder, start or
// end, to heir, and drops the note's reference. False, the note keeping its
// place, when the heir refuses it, as one whose record is full does.
inline bool PassTo(CKVMsg& note, CKVMsg* tuplet, CKVMsg& heir)
{
    const short index = RefIndex(note, tuplet);
    const bool owner = index >= 0 && note.m_arrMsgRef.GetAt(index)->byOwner;
    if (!(owner ? MakeOwner(heir, tuplet) : Holds(heir, tuplet) || Attach(heir, tuplet, 0)))
        return false;
    if (FirstNote(*tuplet) == &note)
        SetFirst(*tuplet, heir);
    if (LastNote(*tuplet) == &note)
        SetLast(*tuplet, heir);
    tuplet->TupletPosOrder();
    Drop(note, tuplet);
    return true;
}

// A new tuplet symbol for a run that starts at carrier, owned by it. The
// running value (ticks or member count) is left to the caller. Null when
// memory is out (reported) or the carrier refuses it.
inline CKVMsg* Open(CKVMeas& meas, CKVMsg& symbol, CKVMsg& carrier, WORD style)
{
    CKVMsg* tuplet = KvNewChild<CKVMsg>(meas.m_pSystem, OBJ_MSG, &meas, OBJ_MEAS);
    if (!tuplet)
        return nullptr;
    tuplet->m_byKind = MSG_TUPLET;
    tuplet->m_byVoice = symbol.m_byVoice;
    tuplet->m_wDuration = carrier.m_wDuration;
    tuplet->m_wObjWord = symbol.m_wObjWord;
    tuplet->m_wFlag = style;
    tuplet->m_byReplace = 1;
    if (!Attach(carrier, tuplet, 1)) {
        delete tuplet;
        return nullptr;
    }
    SetFirst(*tuplet, carrier);
    SetLast(*tuplet, carrier);
    return tuplet;
}

// Takes a tuplet off the holders given, the owner among them: the others
// drop their references first, and the owner's goes with the symbol.
inline void TakeOff(CKVMsg* tuplet, const std::vector<CKVMsg*>& holders)
{
    CKVMsg* owner = nullptr;
    for (CKVMsg* holder : holders) {
        const short index = RefIndex(*holder, tuplet);
        if (index < 0)
            continue;
        if (holder->m_arrMsgRef.GetAt(index)->byOwner)
            owner = holder;
        else
            holder->RemoveAt(index);
    }
    const short index = owner ? RefIndex(*owner, tuplet) : -1;
    if (index >= 0)
        owner->RemoveMsgAt(index);
}

// A run of symbols that one tuplet gathers, each with the note that carries
// the tuplet for it, as the callers' walks close it: a full carrier still
// counts in its run, so that every run ends where it would without it.
struct Run {
    std::vector<CKVMsg*> symbols;
    std::vector<CKVMsg*> carriers;
};

// The tuplet of a closed run, owned by its first carrier and held by the
// others. A run with a carrier whose record is full gets none: its symbols
// keep their tuplet word, and a tuplet over the rest would draw a run that
// is not there. Null then, or when memory is out (`outOfMemory`, reported
// where the symbol is made); a run that memory fails half way is taken off
// again.
inline CKVMsg* Make(CKVMeas& meas, const Run& run, WORD style, bool& outOfMemory)
{
    outOfMemory = false;
    if (run.carriers.empty() ||
        !std::all_of(run.carriers.begin(), run.carriers.end(), [](CKVMsg* c) { return kvrec::HasRoomFor(*c); }))
        return nullptr;
    CKVMsg* tuplet = Open(meas, *run.symbols.front(), *run.carriers.front(), style);
    if (!tuplet) {
        outOfMemory = true;
        return nullptr;
    }
    for (size_t i = 1; i < run.carriers.size(); ++i) {
        if (!Attach(*run.carriers[i], tuplet, 0)) {
            TakeOff(tuplet, std::vector<CKVMsg*>(run.carriers.begin(),
                                                 run.carriers.begin() + static_cast<std::ptrdiff_t>(i)));
            outOfMemory = true;
            return nullptr;
        }
        SetLast(*tuplet, *run.carriers[i]);
    }
    return tuplet;
}

// Defined in timing/KVDocDeleteHandOver.cpp
// Hands the tuplet that a note, rest or chord about to go starts or ends to
// the holders left: the first other holder in `order` owns and starts it,
// the last one ends it; with no other holder it goes with the symbol.
// `order` lists the voice's notes and rests (a chord's notes singly) in the
// order they sound.
void HandOver(CKVMsg& msg, const std::vector<CKVMsg*>& order);

// Defined in timing/KVDocDeleteHandOver.cpp
// The notes and rests of a measure, a chord's notes singly, in the order
// they sound: the order HandOver takes.
std::vector<CKVMsg*> SoundingOrder(CKVMeas& meas);

// The tuplet form of a symbol: the high half of its 32-bit word.
inline WORD FormOf(const CKVMsg& msg)
{
    return static_cast<WORD>(msg.m_dwWord >> 16);
}

// A walk gathers two runs at once: one of normal symbols, one of grace
// notes.
enum RunKind { kNormalRun, kGraceRun };
inline constexpr bool kBeamRun = true;
inline constexpr bool kLeaveUnbeamed = false;

inline bool IsGraceFlagged(const CKVMsg& msg)
{
    return (msg.m_wFlag & MSGFLAG_GRACE) != 0;
}

// A grace note takes no time, so a tuplet over one alone would divide
// nothing: grace notes hold one only as a figure of at least this many.
inline constexpr size_t kFewestGraceNotesOfATuplet = 2;

// The places of the first and last symbol of a run of normal symbols.
struct Span {
    short first = 0;
    short last = 0;
};

// A run that a walk is gathering: its symbols, the word that opened it and
// the places of its first and last symbol.
struct OpenRun {
    Run run;
    WORD word = 0;
    short firstX = 0;
    short lastX = 0;

    bool IsOpen() const { return !run.symbols.empty(); }
    size_t Count() const { return run.symbols.size(); }
    Span Places() const { return {firstX, lastX}; }

    void Start(CKVMsg& msg, CKVMsg& carrier)
    {
        run.symbols.assign(1, &msg);
        run.carriers.assign(1, &carrier);
        word = msg.m_wObjWord;
        firstX = msg.m_nPosX;
        lastX = msg.m_nPosX;
    }

    void Join(CKVMsg& msg, CKVMsg& carrier)
    {
        run.symbols.push_back(&msg);
        run.carriers.push_back(&carrier);
        lastX = msg.m_nPosX;
    }
};

// Whether a grace note at x stands inside one of the runs: between the
// places of its first and last symbol, where its bracket is drawn.
inline bool Inside(const std::vector<Span>& spans, short x)
{
    return std::any_of(spans.begin(), spans.end(), [x](const Span& s) { return s.first < x && x < s.last; });
}

// Walks the tuplet symbols of a voice, their ids in walk order, into runs.
// Normal symbols gather as they would in a measure without grace notes: a
// grace note neither counts in their run nor closes it. A grace note inside
// a run of normal symbols holds no tuplet and keeps its word; the others
// gather runs of their own, which a normal symbol ends unbeamed. A run of
// grace notes too short to make a figure is let go as it stands: its notes
// keep their word and their beam. A grace note met while a normal run is
// open waits until that run closes and shows where it ends. The walk keys a
// group's members by the group's place, so a grace note inside a beamed run
// may come after all of it: the place, not the order met, tells inside from
// outside. Ids are kept, as beaming a run changes the tree.
//
// `runs` gathers by the walk's own rule through Takes(msg), IsOpen(kind),
// Joins(kind, msg), Start(kind, msg), Join(kind, msg), Close(kind, beam),
// Count(kind), LetGo(kind), SpanOf(kind) and Stopped(), which is true once
// memory is out.
template <class Runs>
void GatherRuns(CKVSystem& system, const std::vector<DWORD>& walk, Runs& runs)
{
    struct Waiting {
        DWORD id;
        short x;
        // A normal symbol came between it and the grace note met before.
        bool afterNormal;
    };
    std::vector<Span> closed;
    std::vector<Waiting> waiting;
    bool normalSince = false;

    // A grace note alone is let go: no tuplet, and its beam untouched.
    auto closeGrace = [&](bool beam) {
        if (runs.Count(kGraceRun) < kFewestGraceNotesOfATuplet)
            runs.LetGo(kGraceRun);
        else
            runs.Close(kGraceRun, beam);
    };
    // A grace note that completes a run is read again once the run is
    // beamed.
    auto feedGrace = [&](DWORD id) {
        for (CKVMsg* msg = system.GetMsgFromMap(id); msg && !runs.Stopped(); msg = system.GetMsgFromMap(id)) {
            if (!runs.IsOpen(kGraceRun)) {
                runs.Start(kGraceRun, *msg);
                return;
            }
            if (runs.Joins(kGraceRun, *msg)) {
                runs.Join(kGraceRun, *msg);
                return;
            }
            closeGrace(kBeamRun);
        }
    };
    auto closeNormal = [&] {
        closed.push_back(runs.SpanOf(kNormalRun));
        runs.Close(kNormalRun, kBeamRun);
        bool normalBefore = false;
        for (const Waiting& grace : waiting) {
            normalBefore = normalBefore || grace.afterNormal;
            if (runs.Stopped())
                break;
            if (Inside(closed, grace.x))
                continue;
            if (normalBefore)
                closeGrace(kLeaveUnbeamed);
            normalBefore = false;
            feedGrace(grace.id);
        }
        waiting.clear();
    };

    for (size_t i = 0; i < walk.size() && !runs.Stopped();) {
        CKVMsg* msg = system.GetMsgFromMap(walk[i]);
        if (!msg || !runs.Takes(*msg)) {
            ++i;
            continue;
        }
        if (IsGraceFlagged(*msg)) {
            if (runs.IsOpen(kNormalRun))
                waiting.push_back({walk[i], msg->m_nPosX, normalSince});
            else if (!Inside(closed, msg->m_nPosX))
                feedGrace(walk[i]);
            normalSince = false;
            ++i;
            continue;
        }
        closeGrace(kLeaveUnbeamed);
        normalSince = true;
        if (!runs.IsOpen(kNormalRun)) {
            runs.Start(kNormalRun, *msg);
            ++i;
        } else if (runs.Joins(kNormalRun, *msg)) {
            runs.Join(kNormalRun, *msg);
            ++i;
        } else {
            // Complete: this symbol, read again, starts the next run.
            closeNormal();
        }
    }
    if (runs.IsOpen(kNormalRun))
        closeNormal();
    closeGrace(kBeamRun);
}

} // namespace tuplets
