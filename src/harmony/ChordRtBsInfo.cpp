// The root and bass spellings of chord names: names, pitch classes, picker
// positions and parsing of typed text.

#include "harmony/ChordRtBsInfo.h"

#include <cstring>

// The one shared instance; its constructor fills its spelling table from kSpellings.
CChordRtBsInfoProc procChordRtBsInfo;

char szCurDirectory[MAX_PATH] = {};

namespace {

void ResetProgramFolder()
{
    szCurDirectory[0] = 0;
}

KvProcessReset s_resetChordRtBsInfo("program folder", &ResetProgramFolder);

constexpr BYTE kNone = 0;
constexpr BYTE kSharp = 1;
constexpr BYTE kFlat = 2;

// Entry 0 is the no-bass entry with pitch -1. A root r reads entry r + 1 and a bass b reads entry
// b, so bass b and root b - 1 share one spelling.
constexpr ChordSpelling kSpellings[CChordRtBsInfoProc::SPELLING_COUNT + 1] = {
    {-1, 'X', kNone},
    {0, 'C', kNone}, {1, 'C', kSharp}, {1, 'D', kFlat}, {2, 'D', kNone},
    {3, 'D', kSharp}, {3, 'E', kFlat}, {4, 'E', kNone}, {5, 'F', kNone},
    {6, 'F', kSharp}, {6, 'G', kFlat}, {7, 'G', kNone}, {8, 'G', kSharp},
    {8, 'A', kFlat}, {9, 'A', kNone}, {10, 'A', kSharp}, {10, 'B', kFlat},
    {11, 'B', kNone}, {11, 'C', kFlat}, {0, 'B', kSharp}, {5, 'E', kSharp},
    {11, 'H', kNone}, {4, 'F', kFlat},
};

// Picker position -> bass number.
constexpr short kListOrder[CChordRtBsInfoProc::SPELLING_COUNT] = {
    19, 1, 2, 3, 4, 5, 6, 7, 20, 22, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21,
};

// The parser looks among the no-bass entry and the chromatic spellings only.
constexpr int kParsedEntries = 18;

// Resource id of the label that heads every bass list.
constexpr UINT kNoBassLabelString = 25114;

bool IsRoot(short root)
{
    return root >= 0 && root < CChordRtBsInfoProc::SPELLING_COUNT;
}

// Allows one value more than the roots, because bass 0 stands for no bass.
bool IsBass(short bass)
{
    return bass >= 0 && bass <= CChordRtBsInfoProc::SPELLING_COUNT;
}

char AccidentalChar(BYTE accidental)
{
    return accidental == kSharp ? '#' : accidental == kFlat ? 'b' : 0;
}

template <class Control>
void AddSpellingNames(Control& control, const CChordRtBsInfoProc& proc)
{
    // List row i shows bass kListOrder[i], the same order GetRootNoFromIndex reads back. Root
    // lists use these bass names too, so both kinds of list show the same spellings.
    for (short bass : kListOrder)
        control.AddString(proc.GetBaseName(bass));
}

CString NoBassLabel()
{
    CString label;
    label.LoadString(kNoBassLabelString);
    return label;
}

} // namespace

CChordRtBsInfoProc::CChordRtBsInfoProc()
{
    std::memcpy(m_Spelling, kSpellings, sizeof(m_Spelling));
}

CChordRtBsInfoProc::CChordRtBsInfoProc(const CChordRtBsInfoProc& source)
{
    std::memcpy(m_Spelling, source.m_Spelling, sizeof(m_Spelling));
}

CChordRtBsInfoProc& CChordRtBsInfoProc::operator=(const CChordRtBsInfoProc& source)
{
    if (this != &source)
        std::memcpy(m_Spelling, source.m_Spelling, sizeof(m_Spelling));
    return *this;
}

int CChordRtBsInfoProc::GetRootMidiKey(short root) const
{
    // Root 0 reads entry 1. A root out of range gives -1, the same pitch that entry 0 holds.
    return IsRoot(root) ? m_Spelling[root + 1].nPitch : -1;
}

int CChordRtBsInfoProc::GetBaseMidiKey(short bass) const
{
    return IsBass(bass) ? m_Spelling[bass].nPitch : -1;
}

CString CChordRtBsInfoProc::GetRootName(short root) const
{
    if (!IsRoot(root))
        return CString();
    const ChordSpelling& spelling = m_Spelling[root + 1];
    CString name(spelling.chLetter);
    if (char accidental = AccidentalChar(spelling.byAccidental))
        name += accidental;
    return name;
}

char CChordRtBsInfoProc::GetRootTemp(short root) const
{
    return IsRoot(root) ? AccidentalChar(m_Spelling[root + 1].byAccidental) : 0;
}

CString CChordRtBsInfoProc::GetBaseName(short bass) const
{
    // No bass has no name. Any other bass b is named as root b - 1.
    if (bass == 0 || !IsBass(bass))
        return CString();
    return GetRootName(static_cast<short>(bass - 1));
}

char CChordRtBsInfoProc::GetBaseTemp(short bass) const
{
    if (bass == 0 || !IsBass(bass))
        return 0;
    return GetRootTemp(static_cast<short>(bass - 1));
}

CString CChordRtBsInfoProc::GetRealRootName(short root) const
{
    // A flat entry preceded by a sharp entry is named by that sharp. Root 2 reads entry 3, a flat
    // that follows the sharp in entry 2, so root 1's name comes back.
    if (!IsRoot(root))
        return CString();
    // Entry root + 1 is the spelling itself, entry root the one before it.
    if (root > 0 && m_Spelling[root + 1].byAccidental == kFlat && m_Spelling[root].byAccidental == kSharp)
        return GetRootName(static_cast<short>(root - 1));
    return GetRootName(root);
}

CString CChordRtBsInfoProc::GetRealBaseName(short bass) const
{
    if (!IsBass(bass))
        return CString();
    // Runs the same test on bass entries. Bass 1 is excluded, so entry 0, the no-bass entry, is
    // never consulted.
    if (bass > 1 && m_Spelling[bass].byAccidental == kFlat && m_Spelling[bass - 1].byAccidental == kSharp)
        return GetBaseName(static_cast<short>(bass - 1));
    return GetBaseName(bass);
}

short CChordRtBsInfoProc::GetRootNoFromIndex(short index) const
{
    // An index out of range gives 0, which is also the root of a real picker row.
    if (index < 0 || index >= SPELLING_COUNT)
        return 0;
    return static_cast<short>(kListOrder[index] - 1);
}

short CChordRtBsInfoProc::GetBaseNoFromIndex(short index) const
{
    // Row 0 of a bass list is the no-bass label. The other rows sit one past the matching root
    // picker rows and give one more than their root.
    if (index == 0)
        return 0;
    return static_cast<short>(GetRootNoFromIndex(static_cast<short>(index - 1)) + 1);
}

short CChordRtBsInfoProc::GetBaseNoFromStr(CString& text) const
{
    // The letter and any accidental after it are deleted from text, leaving the rest for the
    // caller. An empty text or an unknown letter gives 0, the no-bass number.
    if (text.IsEmpty())
        return 0;
    const char first = text[0];
    short n = -1;
    // Only entries 0 to 17 are searched, so a letter that appears only later in the table, such as
    // 'H', gives 0.
    for (int i = 0; i < kParsedEntries; ++i) {
        if (m_Spelling[i].chLetter == first && m_Spelling[i].byAccidental == kNone) {
            n = static_cast<short>(i);
            break;
        }
    }
    if (n < 0)
        return 0;
    text.Delete(0, 1);
    // Only an accidental moves the number, and only then does it wrap: a
    // letter followed by anything else keeps its own spelling.
    bool moved = false;
    if (!text.IsEmpty() && (text[0] == '#' || text[0] == 'b')) {
        n = static_cast<short>(n + (text[0] == '#' ? 1 : -1));
        text.Delete(0, 1);
        moved = true;
    }
    // For example, 'C#' finds C at entry 1 and moves to 2. 'Cb' drops to 0 and wraps to 18. 'B#'
    // rises from 17 to 18 and wraps to 1.
    if (moved) {
        if (n < 1)
            n = 18;
        else if (n > 17)
            n = 1;
    }
    return n;
}

short CChordRtBsInfoProc::GetRootNoFromStr(CString& text) const
{
    const short bass = GetBaseNoFromStr(text);
    // Roots count from 0, so bass number n becomes root n - 1. No match also gives root 0.
    return bass == 0 ? 0 : static_cast<short>(bass - 1);
}

void CChordRtBsInfoProc::SetRootNamesToCombo(CComboBox& combo)
{
    combo.ResetContent();
    AddSpellingNames(combo, *this);
}

void CChordRtBsInfoProc::SetRootNamesToList(CListBox& list)
{
    list.ResetContent();
    AddSpellingNames(list, *this);
}

void CChordRtBsInfoProc::SetBaseNamesToCombo(CComboBox& combo)
{
    combo.ResetContent();
    // The label row comes first, which is why GetBaseNoFromIndex treats index 0 as no bass.
    combo.AddString(NoBassLabel());
    AddSpellingNames(combo, *this);
}

void CChordRtBsInfoProc::SetBaseNamesToList(CListBox& list)
{
    list.ResetContent();
    list.AddString(NoBassLabel());
    AddSpellingNames(list, *this);
}
