// Which note each grace note of a measure leads into, read from places and
// voices, and the grace notes placed before those notes when notes move.

#include "model/KVMeas.h"

#include "model/KVMsg.h"
#include "model/MeasPlace.h"
#include "model/TickMath.h"
#include "timing/SpacingState.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <vector>

namespace {

// A chord in a beam group is as deep as the editor nests a voice's
// symbols; the bound keeps a damaged tree from recursing for ever.
constexpr int kMaxDepth = 4;

// One voice of a measure as a listener reads it.
struct VoiceLeads {
    // Its notes, rests and chords that are no grace notes, in playing
    // order: by start time, then by place.
    std::vector<CKVMsg*> mains;
    // Its grace notes and grace chords, left to right.
    std::vector<CKVMsg*> graces;
};

using Voices = std::map<BYTE, VoiceLeads>;

// Visits the symbols of a node through its ids, members of containers
// (`depth` levels down) too, so that no stale reference is dropped while a
// command still counts the node's children.
template <class Visit>
void ForEachSymbol(CKVObject& node, Visit visit, int depth)
{
    for (DWORD id : tickmath::ChildIds(node)) {
        CKVMsg* msg = tickmath::Resolve(node, id);
        if (!msg || msg == &node)
            continue;
        if (visit(*msg) && depth < kMaxDepth)
            ForEachSymbol(*msg, visit, depth + 1);
    }
}

Voices VoicesOf(CKVMeas& meas)
{
    Voices voices;
    // Chords are read whole; beam groups through their members.
    ForEachSymbol(
        meas,
        [&](CKVMsg& msg) {
            if (tickmath::IsNoteRestChord(msg)) {
                VoiceLeads& leads = voices[msg.m_byVoice];
                (tickmath::IsGrace(msg) ? leads.graces : leads.mains).push_back(&msg);
            }
            return msg.m_byKind == MSG_BEAM;
        },
        0);
    for (auto& [voice, leads] : voices) {
        std::stable_sort(leads.mains.begin(), leads.mains.end(), [](const CKVMsg* a, const CKVMsg* b) {
            return a->m_nStartTime != b->m_nStartTime ? a->m_nStartTime < b->m_nStartTime
                                                      : a->m_nPosX < b->m_nPosX;
        });
        std::stable_sort(leads.graces.begin(), leads.graces.end(),
                         [](const CKVMsg* a, const CKVMsg* b) { return a->m_nPosX < b->m_nPosX; });
    }
    return voices;
}

bool HoldsGraceNotes(const Voices& voices)
{
    return std::any_of(voices.begin(), voices.end(), [](const auto& v) { return !v.second.graces.empty(); });
}

// The grace notes and clef changes listed on a main note, each once; stale
// ids and notes made ordinary since are passed over.
std::vector<CKVMsg*> ListedItems(CKVMeas& meas, const CKVMsg& main)
{
    std::vector<CKVMsg*> items;
    for (int i = 0; i < main.m_arrAttachedId.GetSize(); ++i) {
        CKVMsg* item = tickmath::ListedItem(meas, main.m_arrAttachedId.GetAt(i));
        if (item && std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    }
    return items;
}

void SetMainNote(CKVMsg& grace, CKVMsg* main)
{
    grace.m_pMainNote = main;
    for (CKVMsg* member : grace.m_byKind == MSG_CHORD ? tickmath::Members(grace) : std::vector<CKVMsg*>())
        member->m_pMainNote = main;
}

// Lists a grace item on its main note among what the note already lists
// (clef changes), left to right: grace spacing places them in list order.
void Attach(CKVMeas& meas, CKVMsg& main, CKVMsg& grace)
{
    CDWordArray& list = main.m_arrAttachedId;
    int at = 0;
    while (at < list.GetSize()) {
        const CKVMsg* item = tickmath::Resolve(meas, list.GetAt(at));
        if (item && item->m_nPosX > grace.m_nPosX)
            break;
        ++at;
    }
    list.InsertAt(at, grace.m_dwMsgId);
    SetMainNote(grace, &main);
}

// The place of the symbol of the voice played last before `main`, the
// rightmost where the places run against the order; false for the first.
bool PlaceBefore(const std::vector<CKVMsg*>& mains, const CKVMsg& main, short& x)
{
    const auto at = std::find(mains.begin(), mains.end(), &main);
    if (at == mains.end() || at == mains.begin())
        return false;
    x = (*std::max_element(mains.begin(), at, [](const CKVMsg* a, const CKVMsg* b) {
            return a->m_nPosX < b->m_nPosX;
        }))->m_nPosX;
    return true;
}

// Whether a grace item listed on `main` stands outside the gap that leads
// into it: right of it, or at or left of the symbol of its voice before it.
bool HoldsStray(CKVMeas& meas, const CKVMsg& main, const std::vector<CKVMsg*>& mains)
{
    short before = 0;
    const bool bounded = PlaceBefore(mains, main, before);
    const std::vector<CKVMsg*> items = ListedItems(meas, main);
    return std::any_of(items.begin(), items.end(), [&](const CKVMsg* item) {
        return tickmath::IsGrace(*item) && (item->m_nPosX > main.m_nPosX || (bounded && item->m_nPosX <= before));
    });
}

// Whether grace notes, left to right, each stand at a place of its own
// right of `after` and not past `bar`: grace notes that share a place
// have lost the order they are played in.
bool StandApartBefore(const std::vector<CKVMsg*>& graces, short after, short bar)
{
    short previous = after;
    for (const CKVMsg* grace : graces) {
        if (grace->m_nPosX <= previous || grace->m_nPosX > bar)
            return false;
        previous = grace->m_nPosX;
    }
    return true;
}

// Grace notes that lead into no note of their voice (they wait for the next
// note to be entered, or for the next measure) stay right of the voice's
// last symbol, spread over the room up to the bar line. One timed at or
// past the measure's length, past the bar line and past the voice's last
// symbol waits for music that overfills it: it keeps its place and its time
// but where the grace notes before it run on up to it.
void KeepTrailing(const VoiceLeads& leads, int space, int length)
{
    if (leads.mains.empty())
        return;
    const short last =
        (*std::max_element(leads.mains.begin(), leads.mains.end(), [](const CKVMsg* a, const CKVMsg* b) {
            return a->m_nPosX < b->m_nPosX;
        }))->m_nPosX;
    auto pastTheBar = [&](const CKVMsg& grace) {
        return length > 0 && grace.m_nStartTime >= length && grace.m_nPosX > std::max<int>(CKVMeas::SCALE, last);
    };
    std::vector<CKVMsg*> trailing;
    std::vector<CKVMsg*> waiting;
    for (CKVMsg* grace : leads.graces) {
        if (!grace->m_pMainNote)
            (pastTheBar(*grace) ? waiting : trailing).push_back(grace);
    }
    if (trailing.empty() || StandApartBefore(trailing, last, CKVMeas::SCALE))
        return;
    const int count = static_cast<int>(trailing.size());
    const int step = std::clamp((CKVMeas::SCALE - last) / (count + 1), 1, std::max(2 * space, 1));
    for (int i = 0; i < count; ++i) {
        trailing[i]->SetNotePos(static_cast<short>(std::min(last + step * (i + 1), SHRT_MAX)));
        trailing[i]->SetStartTimeByXPos();
    }
    // More grace notes than the room up to the bar line holds run on past
    // it: those that wait there move on ahead of them, in their order.
    int previous = trailing.back()->m_nPosX;
    for (CKVMsg* grace : waiting) {
        if (grace->m_nPosX > previous || previous >= SHRT_MAX)
            break;
        grace->SetNotePos(static_cast<short>(++previous));
        grace->SetStartTimeByXPos();
    }
}

// A beam group that holds a grace note takes its ends from its members
// again once the grace notes have moved.
void OrderGroupsWithGraceNotes(CKVMeas& meas)
{
    for (DWORD id : tickmath::ChildIds(meas)) {
        CKVMsg* group = tickmath::Resolve(meas, id);
        if (!group || group->m_byKind != MSG_BEAM)
            continue;
        const std::vector<CKVMsg*> members = tickmath::Members(*group);
        if (std::any_of(members.begin(), members.end(), [](const CKVMsg* m) { return tickmath::IsGrace(*m); }))
            spacing::OrderGroupByPosition(*group);
    }
}

// The note each grace item listed on a note of the measure was listed on,
// read before the lists are made again.
std::map<const CKVMsg*, CKVMsg*> ListedOn(CKVMeas& meas, const Voices& voices)
{
    std::map<const CKVMsg*, CKVMsg*> listed;
    for (const auto& [voice, leads] : voices)
        for (CKVMsg* main : leads.mains)
            for (CKVMsg* item : ListedItems(meas, *main))
                listed.emplace(item, main);
    return listed;
}

// The note a grace note leads into when, read by place, that is `byPlace`:
// where notes of its voice share that place with it (a measure with no room
// to set them apart), the place leaves open which of them it leads into, and
// it keeps the one it was listed on.
CKVMsg* LeadAmongShared(const CKVMsg& grace, CKVMsg* byPlace, const std::map<const CKVMsg*, CKVMsg*>& listed)
{
    const auto was = listed.find(&grace);
    if (was == listed.end() || was->second == byPlace)
        return byPlace;
    const CKVMsg* main = was->second;
    const bool shared = main->m_byVoice == byPlace->m_byVoice && main->m_nPosX == byPlace->m_nPosX &&
                        grace.m_nPosX == byPlace->m_nPosX;
    return shared ? was->second : byPlace;
}

} // namespace

void CKVMeas::SetGraceNotePosByStartTime(CKVMsg* main, short previousEnd)
{
    if (!main)
        return;
    const std::vector<CKVMsg*> items = ListedItems(*this, *main);
    if (items.empty())
        return;
    const int space = measplace::LineSpacingOf(*this);
    const int k = static_cast<int>(items.size());
    const int at = main->m_nPosX;
    int s = previousEnd == at ? previousEnd - 4 * space : previousEnd;
    if (at - s < space * k)
        s = at - space * k;
    const bool spread = !(at - s >= 4 * space * k);
    if (s == 0)
        s = -space;
    // A grace note at or left of the symbol of its voice before its main
    // note would lead into that symbol: the grace notes share the gap
    // between the two instead.
    short before = 0;
    const bool bounded = PlaceBefore(VoicesOf(*this)[main->m_byVoice].mains, *main, before);
    const bool crowded = bounded && (spread ? s : at - 4 * space * k) <= before;
    for (int i = 0; i < k; ++i) {
        int x = spread ? s + ((at - s - space) / k) * i : at - 4 * space * (k - i);
        if (crowded)
            x = std::min(std::max(before + ((at - before) * (i + 1)) / (k + 1), before + 1 + i), at);
        if (items[i]->m_byKind == MSG_CLEF) {
            items[i]->m_nPosX = static_cast<short>(std::max(1, (s - 4 * space + at) / 2));
        } else {
            items[i]->SetNotePos(static_cast<short>(x));
            // A grace note starts where it stands.
            items[i]->SetStartTimeByXPos();
        }
    }
}

void CKVMeas::LinkGraceNotesByPlace(CKVMsg* entering)
{
    const std::map<const CKVMsg*, CKVMsg*> listed = ListedOn(*this, VoicesOf(*this));
    // Every list keeps its clef changes; the grace notes, of this measure or
    // of another (one an entry template listed), are listed again. A note
    // made ordinary since it was listed, and the note it led into, forget
    // each other even where no grace note is left: spacing would place it
    // as a grace note.
    ForEachSymbol(
        *this,
        [&](CKVMsg& msg) {
            CDWordArray& list = msg.m_arrAttachedId;
            for (int i = list.GetSize(); i-- > 0;) {
                const CKVMsg* item = tickmath::ListedItem(*this, list.GetAt(i));
                if (!item || item->m_byKind != MSG_CLEF)
                    list.RemoveAt(i);
            }
            if (msg.m_byKind != MSG_CLEF)
                msg.m_pMainNote = nullptr;
            return tickmath::IsContainer(msg);
        },
        0);
    Voices voices = VoicesOf(*this);
    if (!HoldsGraceNotes(voices))
        return;
    for (auto& [voice, leads] : voices) {
        size_t g = 0;
        for (CKVMsg* main : leads.mains) {
            if (main == entering)
                continue;
            for (; g < leads.graces.size() && leads.graces[g]->m_nPosX <= main->m_nPosX; ++g)
                Attach(*this, *LeadAmongShared(*leads.graces[g], main, listed), *leads.graces[g]);
        }
        // Grace notes waiting for a note lead into the one entered after them.
        for (; entering && entering->m_byVoice == voice && g < leads.graces.size() &&
               leads.graces[g]->m_nPosX <= entering->m_nPosX;
             ++g)
            Attach(*this, *entering, *leads.graces[g]);
    }
}

void CKVMeas::KeepGraceNotesByTheirNotes(BYTE voice)
{
    Voices voices = VoicesOf(*this);
    if (!HoldsGraceNotes(voices))
        return;
    const int space = measplace::LineSpacingOf(*this);
    ResetGetNextMsg(kChordsWhole, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
    short left = 0;
    for (DWORD id : measplace::WalkIds(*this)) {
        CKVMsg* msg = tickmath::Resolve(*this, id);
        if (!msg || !tickmath::IsNoteRestChord(*msg) || tickmath::IsGrace(*msg))
            continue;
        if ((voice == 0 || msg->m_byVoice == voice) && HoldsStray(*this, *msg, voices[msg->m_byVoice].mains))
            SetGraceNotePosByStartTime(msg, left);
        left = static_cast<short>(msg->m_nPosX + 4 * space);
    }
    for (const auto& [v, leads] : voices) {
        if (voice == 0 || v == voice)
            KeepTrailing(leads, space, m_nLength);
    }
    OrderGroupsWithGraceNotes(*this);
}
