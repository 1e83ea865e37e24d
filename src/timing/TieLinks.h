#pragma once
// Helpers shared by the tie and slur code: the end notes of a tie or slur,
// taking one off its notes, where a measure stands on its staff, and the
// vertical extent of the notes a slur spans. Not part of the library's
// interface.

#include "Platform.h"
#include "model/KVMeas.h"
#include "model/MeasPlace.h"
#include "model/KVMsg.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

class CKVDoc;
class CKVStaff;

namespace tielink {

using measplace::LineSpacingOf;

// The first and second note of a tie or slur; null when the id no longer
// names a symbol.
CKVMsg* StartOf(const CKVMsg& link);
CKVMsg* EndOf(const CKVMsg& link);

// The index of the reference to child in node's list; -1 when node does not
// hold it.
short IndexOfChild(CKVObject& node, const CKVMsg* child);

// Takes a tie or slur off both its notes: the first note's reference is
// removed (an owned symbol goes to the document's deleted-symbol list), the
// second note's is only dropped. A tie also clears the first note's 0x0001
// and the second's 0x0002 where no other tie of that note still needs them.
// Either note may be null. A note whose measure the open undo step does not
// hold, of a link that the step re-linked when it copied the other note's
// measure, has the removal recorded (RecordRemoval): undo hangs the link
// under it again, since no copy of its measure brings the reference back.
void Detach(CKVMsg* link, CKVMsg* first, CKVMsg* second);
// The same without any record, for a caller that records the removal itself.
void DetachUnrecorded(CKVMsg* link, CKVMsg* first, CKVMsg* second);

// Appends to the document's open slur list that `link` leaves `partner`,
// which held it at `index` through `partnerRef`, for undo. The pair from
// before the step comes from an earlier record of the same link. False when
// memory ran out.
bool RecordRemoval(CKVDoc& doc, const CKVMsg& link, const MsgRef& partnerRef, CKVMsg& partner, short index);

// Whether a tie the note holds starts at the note (`starting`) or ends
// there.
bool HoldsTie(CKVMsg& note, bool starting);

// Clears a note's 0x0001 (`starting`) or 0x0002 flag unless a tie the note
// holds still needs it.
void DropTieFlag(CKVMsg& note, bool starting);

// Whether a command may change a measure at this point: undo is not being
// recorded, or the open step holds the measure (undo gives back only what
// its step holds).
bool MayChangeNow(CKVMeas& meas);

// The note that the tie a note starts runs into; null when it starts none
// or that note is gone.
CKVMsg* TiedInto(CKVMsg& note);
// The first note of the tie a note ends; null when it ends none or that
// note is gone.
CKVMsg* TiedFrom(CKVMsg& note);

// The distance that carries a position of `from` to the same step under
// the clef in force at `to` (kvpitch::ClefInForce): 0 where the two notes
// stand under one clef, or where either clef reads no pitch. Two notes at one
// step across a clef change stand at two heights.
int StepShift(CKVMsg& from, CKVMsg& to);

// Whether two notes stand at one step as their clefs read them: at one
// height under one clef, and across a clef change where the one's step lies
// under the other's clef. Notes drawn on another staff compare their heights
// as they are.
bool AtOneStep(CKVMsg& a, CKVMsg& b);

// Whether a note is spelled with the note it is tied from: it ends a tie
// whose first note has its key and stands at its step, so that the two read
// as one held note. Such a note is not spelled again on its own.
bool SpelledWithTieStart(CKVMsg& note);

// Whether a note ends a tie that hides its accidental: the tie's first
// note stands in its measure, or in an earlier one and writes an accidental.
// Such a note shows the key the tie carries and is not spelled on its own.
bool TieHidesAccidental(CKVMsg& note);

// Whether a note tied on over the bar line shows the key its tie carries:
// the tie does not hide its accidental, yet it writes none and stands with
// the note it is tied from. It reads as that note sounds, whatever is in
// force in its own measure, and is not spelled on its own.
bool TieCarriesKey(CKVMsg& note);

// After a note was spelled again (moved `steps` from the position `fromY`,
// as kvpitch::PitchY reads it): the notes it ties into, one after the
// other, that stood at its old step with its key move with it and take its
// accidental, so that the ties still join one held note. Passing 0 steps
// gives them its accidental only, and only a written one. A note in a
// measure that may not change now ends the run. Appends the measures of
// the notes it changed, each once, to `changed`: an accidental such a note
// writes counts in its measure when the note it continues writes none, so
// those measures are to be spelled again once that note's own is.
void SpellTiedOnAlike(CKVMsg& note, int fromY, int steps, std::vector<CKVMeas*>& changed);

// Gives the notes of the chain of ties a note belongs to, before and after
// it, the note's key, so that the chain sounds one held key again after the
// note took another; a note in a measure that may not change now ends the
// run that way. Appends the measures of the notes whose key changed, each
// once, to `changed`: they are to be spelled again.
void CarryKeyAlongTies(CKVMsg& note, std::vector<CKVMeas*>& changed);

// Whether a note that no longer ends a tie may now show other than it did:
// it has an accidental of its own, which the tie hid and which now counts
// for the notes after it, or its place alone does not sound its key, which
// the tie carried.
bool UntiedShowsOtherwise(CKVMsg& note);

// Spells again the measure of a note that no longer ends a tie, where what
// it shows may have changed (UntiedShowsOtherwise): an accidental the tie
// carried is written on it and the notes after it are spelled to match; a
// note whose step no single accidental turns into its key moves to one
// that does. Only where the measure may change at this point of a command: undo is not
// being recorded, or the open step holds the measure. True when the measure
// was spelled.
bool SpellUntied(CKVMsg& note);

// Spells again the measure of a note that a tie now hides (it ends a tie
// again, from a note in its measure or from one that writes its
// accidental): the accidental it writes no longer counts for the notes
// after it, which may then need their own. Only where the note writes one
// and its measure may change at this point of a command. True when the
// measure was spelled.
bool SpellTiedAgain(CKVMsg& note);

// The ties of notes whose key or step a command changes, judged again once
// the change is made: each note is added before it changes. Judge first
// puts a note at the step of a note it is linked to that holds its key
// again (StandWithLinkedNote): a note that ended a tie always, as the
// spelling of its measure passed it over as part of the held note, unless
// the command left it alone at the step of the note it is tied from, and
// with Standing::EveryNote every note added, and spells their measures
// again. Then it makes every tie or slur of the notes added a tie or a slur
// again (CKVMsg::TieMsgOrder) and spells each note at either end whose tie
// that gave or took: a note a tie no longer reaches shows the accidental
// the tie carried (SpellUntied), one a tie now hides leaves the accidentals
// in force to the notes after it (SpellTiedAgain). Last, a note tied on
// over the bar line from a note of the measures of the notes added stands
// with that note where the tie now hides its accidental (StandAlongTies).
// The measures at the far ends must be held by the open step already.
class PitchTies {
public:
    enum class Standing { TieEnds, EveryNote };

    void Add(CKVMsg& note);
    void Judge(Standing standing);

private:
    void Reach(CKVMsg& note);

    std::vector<CKVMsg*> m_notes;
    // Each note a judgement may tie or untie, with whether it ended a tie
    // before the command.
    std::vector<std::pair<CKVMsg*, bool>> m_reached;
};

// Backs up, into the open step, the measures of the notes a note ties
// into, one after the other, that the step does not hold yet: a command
// that spells the note again spells the whole held note with it, and undo
// gives back only what its step holds. Nothing when undo is not being
// recorded.
void HoldTiedOn(CKVMsg& note);

// Backs up, into the open step, the measures of the notes of the chains
// of ties the given notes belong to, before and after them, that the step
// does not hold yet: a tie that gives one note of a held note another key
// gives it to every note the held note runs through, and one that takes a
// tie off spells the note it ran into again. Measures at the index of one
// in `kept` are left as they are (a backup there may clone that one, which
// the caller reads on from). True when a measure was backed up: the notes
// of its copy hold new ids, which the ties now name. Nothing when undo is
// not being recorded.
bool HoldTieChains(const std::vector<CKVMsg*>& notes, const std::vector<CKVMeas*>& kept);

// Backs up, into the open step, the measures that ties over a measure's
// bar lines run into, and on from each of those the same way, that the
// step does not hold yet: once the measure is spelled again, a tie over
// its bar line may carry another accidental, and the measure it runs into
// is spelled again in turn, one bar line after another
// (spacing::SpellPastBarLines). Nothing when undo is not being recorded.
void HoldTiesOnward(CKVMeas& meas);

// After a note took a new key: where a tie or slur joins it to a note that
// holds that key, stands on the same staff and may then be tied to it, the
// note moves to that note's step and writes what it needs there, so that
// the two read as one held note again. True when it moved.
bool StandWithLinkedNote(CKVMsg& note);

// The same for a note whose accidental its tie hides and the note it is
// tied from alone, whether the tie rule would make that tie now or not: a
// note that took its step from its key apart from the note it continues
// (music pasted under another key signature) joins that note's step again.
// Only where the walk meets that note first (TieStartComesFirst).
bool StandWithTieStart(CKVMsg& note);

// The same for every note of the chain of ties a note belongs to, from the
// chain's first note on, once the keys the chain took are spelled: a held
// note the walk of its measure leaves at its old step joins the step of the
// note it continues. Appends the measures of the notes that moved, each once,
// to `changed`: they are to be spelled again.
void StandAlongTies(CKVMsg& note, std::vector<CKVMeas*>& changed);

// For every note of `measures` that begins a tie: the notes it is tied on
// into over the bar line join its step where the tie hides their accidental,
// and the measures that moved are spelled again.
void JoinTiedOnSteps(const std::vector<CKVMeas*>& measures);

// After a note was put at a step with the accidental it writes (a drag):
// where it writes none and stands at the step of the note that a tie or
// slur ends in it from, it reads as that note sounds, so long as the tie
// rule then takes the pair, and the link is a tie again. A note dragged
// away from the note it was tied from and back reads as the held note it
// was, as the tie shows it. True when it took that note's key.
bool TakeKeyOfLinkStart(CKVMsg& note);

// Whether the walk meets the note a note is tied from before the note
// itself: in an earlier measure, or earlier in its own. Only then does the
// tie carry that note's key; a note whose tie comes from a note met later
// reads the accidentals in force before it, its own hidden by the tie.
bool TieStartComesFirst(CKVMsg& note);

// The ties of a staff that join two notes of one key at one step, from a
// measure on, taken before a command re-derives the positions of those
// measures from their keys under other clefs (CKVMeas::SetParamFromMidiKey):
// it places each note on its own, so a note it moves may leave the note it
// is tied with at another step. Rejoin, once the command has, stands the two
// notes of each such tie at one step again (StandWith): the note the tie runs
// into follows its first note where the command moved it or changed its
// clef, or where the first note goes on at one step from a note of its own
// (a chain follows its first note), else the first note follows it; a note
// that carried the first note's key, writing nothing, carries it again. The
// measures of the notes moved are spelled again and given back, for a
// command that lays out what it changed; the measures that ties from the
// command's measures run into over a bar line have their notes that show
// another key than they sound spelled.
// Notes drawn on another staff are left as they are.
class HeldTies {
public:
    HeldTies(CKVStaff& staff, int first);
    std::vector<CKVMeas*> Rejoin();

private:
    struct Held {
        CKVMsg* start;
        CKVMsg* end;
        short endY;
        int endClef;
        bool carried; // the end carried the first note's key (TieCarriesKey)
    };
    std::vector<Held> m_ties;
    std::vector<CKVMsg*> m_starts; // the notes that begin a tie
};

// The notes of a measure, the members of its chords and beam groups among
// them.
std::vector<CKVMsg*> NotesOf(CKVMeas& meas);

// The ids of the notes of a measure that end a tie from a note the walk
// meets only after them, or with them: taken before a command moves notes,
// so that it judges only the ties it turns round (SlurTiesTurnedRound).
std::set<DWORD> NotesTiedFromLater(CKVMeas& meas);

// After a command moved notes of a measure: a tie in it whose first note
// the walk now meets only after the note it ends (music pasted into one
// voice, or spacing by time, moved it past a note of another, or to its
// place; grace notes spread out set it past a note of their own voice)
// holds no note: it would hide the accidental that note needs. As the tie
// rule refuses such a pair, it becomes a slur, as CKVMsg::TieMsgOrder
// judges a link after a move; a tie that ran so `before` stays as the user
// left it. Gives the notes no longer tied, which the caller spells: each
// shows its key on its own now.
std::vector<CKVMsg*> SlurTiesTurnedRound(CKVMeas& meas, const std::set<DWORD>& before);

// A copy of a tie or slur, shape and all, hung between two other notes: the
// first holds it (owned) and the second refers to it, and a tie gives them
// its flags. Null, with nothing changed, when either note has no room left
// in its record or memory runs out.
CKVMsg* CopyLinkOnto(const CKVMsg& link, CKVMsg& first, CKVMsg& second);

// Clears the 0x0001 and 0x0002 flags of a note that no tie it holds
// supports any longer (a tie it starts, a tie it ends); sets none.
void ClearLonelyTieFlags(CKVMsg& note);

// The flags of the two notes of a link just judged a tie or a slur: a tie
// sets 0x0001 on its first note and 0x0002 on its second; a slur sets none
// and clears a bit only where no other tie of that note still needs it.
// Call it after the link's kind is set.
void MarkJudgedLink(CKVMsg& first, CKVMsg& second, bool tie);

// Whether a link just judged (`tieable`: its two notes may be tied) is to
// be a tie. A slur stays a slur where another tie already joins the same two
// notes: the one tie says all a second would, and two would share one pair
// of flags. So does a slur whose first note the walk meets after the note
// it ends in their measure (SlurTiesTurnedRound made it one).
bool JudgedTie(const CKVMsg& link, CKVMsg& first, bool tieable);

// Appends to `far` the measures that hold an end of a tie or slur found
// under `node` (on its notes and on the members of its chords and groups),
// each once and in the order met, leaving out those `inside` accepts: the
// measures a command must back up besides its own before it re-judges
// those ties and slurs.
void CollectFarEnds(CKVObject& node, const std::function<bool(const CKVMeas*)>& inside, std::vector<CKVMeas*>& far);

// Backs up, into the open step, the measures outside `meas` that hold the
// far ends of its ties and slurs and that the step does not hold yet: a
// command that re-judges or takes off those links changes their far notes
// too, and undo gives back only what its step holds. Nothing when undo is
// not being recorded.
void HoldFarEnds(CKVMeas& meas);

// A tie or slur that a command takes off its notes before it binds two notes
// anew, with the notes it is taken off (as Detach is given them).
struct Taken {
    CKVMsg* link = nullptr;
    CKVMsg* from = nullptr;
    CKVMsg* to = nullptr;
};

// Whether a new tie or slur from `first` to `second` leaves each note within
// the symbols its record counts, once `taken` are off. A taken link frees a
// place only on a note it is taken off that holds it, and once however
// often it is given, so that no note is ever let past its record.
bool TakesLink(CKVMsg& first, CKVMsg& second, const std::vector<Taken>& taken);

// Defined in timing/KVDocTies.cpp
// Whether CKVDoc::BindNoteByTie(a, b, ..., toggle) or
// CKVDoc::BindNoteBySlur(a, b, ...) would be refused, judged before anything
// changes (a note that could not take the link among the reasons): for the
// commands that back measures up before they bind.
bool RefusesTie(CKVMsg* a, CKVMsg* b, bool toggle);
bool RefusesSlur(CKVMsg* a, CKVMsg* b);
// Whether CKVDoc::IsEnableBindByTie(a, b, align) would answer 0, asked
// without the key it gives b when it aligns a tie a semitone off.
bool TieRuleRefuses(CKVMsg* a, CKVMsg* b, bool align);

// The staff that holds a note's measure, and the measure's index on it
// (-1 when it is not on a staff).
CKVObject* StaffOfNote(CKVMsg* note);
int MeasIndexOf(CKVMeas* meas);

// The vertical extent of the notes a slur from a to b passes over, stems
// included: `lowest` is the largest vertical position reached, `highest`
// the smallest. Both start at a's vertical position.
struct SlurRange {
    int lowest = 0;
    int highest = 0;
};
// The notes of a's voice from a's position up to and including b's.
SlurRange VoiceRange(CKVMsg* a, CKVMsg* b);
// The notes of every voice from a's position up to, not including, b's.
SlurRange BetweenRange(CKVMsg* a, CKVMsg* b);

// The end corrections of a slur on the automatic side: stems pointing
// different ways, and notes drawn on another staff. Heights are in
// sixteenths of the line spacing `spacing`.
void AdjustAutomaticSlur(CKVMsg& slur, CKVMsg& first, CKVMsg& second, int minHeight, int spacing);

} // namespace tielink
