// Chord suffixes: the code string, the name analysis, the suffix record and
// the dictionary list.

#include "harmony/ChordSurfix.h"

#include "harmony/ChordRecord.h"
#include "model/GlyphTables.h"
#include "model/TextHelpers.h"

#include <cstring>
#include <string>
#include <string_view>

// Two dictionaries of the same kind; the reset below empties both.
CChordSurfixProc procChordSurfix;
CChordSurfixProc procCustomSurfix;

namespace {

// Tests start from empty dictionaries, as a freshly loaded library does.
void ResetSurfixDictionaries()
{
    procChordSurfix.DeleteAllSurfixes();
    procCustomSurfix.DeleteAllSurfixes();
}

KvProcessReset s_resetChordSurfix("chord suffix dictionaries", &ResetSurfixDictionaries);

// The bytes of a string, embedded NULs included.
std::string_view View(const CString& text)
{
    return {static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength())};
}

bool HasLayoutMarks(std::string_view name)
{
    return name.find_first_of("~_") != std::string_view::npos;
}

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

CString WithoutBlanks(const CString& text)
{
    CString result = text;
    result.Remove(' ');
    return result;
}

} // namespace

// '#', 'b' and '$' become entries 1 to 3 of chordAcci. Any other character passes through
// unchanged.
char AsciiToAcci(char ch)
{
    switch (ch) {
    case '#':
        return static_cast<char>(chordAcci[1]);
    case 'b':
        return static_cast<char>(chordAcci[2]);
    case '$':
        return static_cast<char>(chordAcci[3]);
    default:
        return ch;
    }
}

// --- CChordSurfixInfo -------------------------------------------------------

CChordSurfixInfo::CChordSurfixInfo(const CChordSurfixInfo& source)
{
    *this = source;
}

CChordSurfixInfo& CChordSurfixInfo::operator=(const CChordSurfixInfo& source)
{
    // Without this check, RemoveAll would empty the source before it could be copied.
    if (this == &source)
        return *this;
    m_arrInfo.RemoveAll();
    for (int i = 0; i < source.m_arrInfo.GetSize(); ++i)
        m_arrInfo.Add(source.m_arrInfo.GetAt(i));
    return *this;
}

BYTE CChordSurfixInfo::GetAt(int index) const
{
    // An index out of range reads as 255.
    if (index < 0 || index >= m_arrInfo.GetSize())
        return 255;
    return m_arrInfo.GetAt(index);
}

int CChordSurfixInfo::GetSize() const
{
    return m_arrInfo.GetSize();
}

void CChordSurfixInfo::AddInfo(BYTE code)
{
    m_arrInfo.Add(code);
}

void CChordSurfixInfo::Reserve(int count)
{
    m_arrInfo.Reserve(count);
}

void CChordSurfixInfo::InsertHead(BYTE code)
{
    m_arrInfo.InsertAt(0, code);
}

void CChordSurfixInfo::Reset()
{
    m_arrInfo.RemoveAll();
}

int CChordSurfixInfo::IsEmpty() const
{
    return m_arrInfo.GetSize() == 0 ? 1 : 0;
}

// --- CChordSurfix -----------------------------------------------------------

// An empty name derives nothing: every field keeps its initial value.
CChordSurfix::CChordSurfix() = default;

void CChordSurfix::SetRealName(const CString& name)
{
    // The short name and the analysis are both derived from the stored name, so the name has to be
    // set before either of them runs.
    m_strRealName = name;
    RealToShortName();
    AnalyzeName();
}

void CChordSurfix::ResetNames()
{
    m_strUpper.Empty();
    m_strMain.Empty();
    m_strTension.Empty();
}

void CChordSurfix::RealToShortName()
{
    const std::string_view name = View(m_strRealName);
    // Most names carry no layout marks: the short name is the name.
    if (!HasLayoutMarks(name)) {
        m_strShortName = m_strRealName;
        return;
    }
    std::string shortName;
    shortName.reserve(name.size());
    // Every '~' and '_' is dropped, so 'm~7' becomes 'm7'.
    for (const char ch : name) {
        if (ch != '~' && ch != '_')
            shortName += ch;
    }
    m_strShortName = CString(std::string_view(shortName));
}

// Returns 1 only for a parenthesised, comma-separated list such as '(b9,13)'. Each item may open
// with one 'b', '#' or '$' and needs at least one digit, so '()', '(b)' and '(9,)' all give 0.
int CChordSurfix::IsTension(const CString& text) const
{
    const int length = text.GetLength();
    if (length < 3 || text.GetAt(0) != '(' || text.GetAt(length - 1) != ')')
        return 0;
    // Each comma-separated item: at most one accidental, then digits.
    int i = 1;
    const int end = length - 1;
    while (true) {
        if (i < end && (text.GetAt(i) == 'b' || text.GetAt(i) == '#' || text.GetAt(i) == '$'))
            ++i;
        int digits = 0;
        while (i < end && IsDigit(text.GetAt(i))) {
            ++i;
            ++digits;
        }
        if (digits == 0)
            return 0;
        if (i == end)
            return 1;
        if (text.GetAt(i) != ',')
            return 0;
        ++i;
    }
}

void CChordSurfix::AnalyzeName()
{
    ResetNames();
    m_nTensionCount = 0;
    std::memset(m_byTensionAcci, 0, sizeof(m_byTensionAcci));
    std::memset(m_byTensionNum, 0, sizeof(m_byTensionNum));
    const CString& name = m_strRealName;
    const int length = name.GetLength();
    if (length == 0)
        return;

    // A name without layout marks is all baseline, and has no tension.
    const std::string_view text = View(name);
    if (!HasLayoutMarks(text)) {
        // If such a name contains '(major)', every part stays empty, as in the marked case below.
        if (text.find("(major)") == std::string_view::npos)
            m_strMain = name;
        return;
    }
    // The parts are gathered as plain strings and stored once.
    std::string main;
    std::string upper;
    bool raised = false;
    int pos = 0;
    // A leading mark only sets the first mode. Without one, the name opens on the baseline.
    if (text[0] == '~') {
        raised = true;
        pos = 1;
    } else if (text[0] == '_') {
        pos = 1;
    }
    // Each mark switches the mode for the text after it: '~' makes it raised, '_' puts it on the
    // baseline. Tracing 'm~7~(b9)': 'm' goes to the main part, '7' is raised but is not a tension
    // so it goes to the upper part, and '(b9)' becomes the tension.
    while (pos < length) {
        int separator = pos;
        while (separator < length && text[separator] != '~' && text[separator] != '_')
            ++separator;
        // In 'm~_7', the '_' is stepped over, so the '7' is still raised.
        if (separator == pos) {
            // On a separator with nothing before it: step over it, and the
            // mode stays as it was.
            ++pos;
            continue;
        }
        const std::string_view part = text.substr(static_cast<size_t>(pos), static_cast<size_t>(separator - pos));
        if (!raised) {
            main += part;
        } else {
            const CString raisedPart(part);
            // A later raised tension replaces an earlier one, so only the last is kept.
            if (IsTension(raisedPart))
                m_strTension = raisedPart;
            else
                upper += part;
        }
        if (separator == length)
            break;
        raised = text[separator] == '~';
        pos = separator + 1;
    }

    // A major chord draws no suffix at all.
    if (main.find("(major)") != std::string::npos) {
        ResetNames();
        return;
    }
    m_strMain = CString(std::string_view(main));
    m_strUpper = CString(std::string_view(upper));

    if (m_strTension.IsEmpty())
        return;
    // The tension is split into at most three items. k tracks the place within an item: 0 before
    // anything, 1 after an accidental, 2 after one digit, 3 after two. Digits are stored as
    // characters, with their count in the third byte. The accidental is stored as AsciiToAcci
    // converts it, or 0 when there is none.
    int k = 0;
    for (int i = 1; i < m_strTension.GetLength(); ++i) {
        const char ch = m_strTension.GetAt(i);
        BYTE* number = m_byTensionNum[m_nTensionCount];
        // Tracing '(b9,13)': item 0 gets the converted 'b' and '9' with a digit count of 1. Item 1
        // gets '1' and '3' with a count of 2. The ')' leaves two tensions.
        if (ch == ')') {
            ++m_nTensionCount;
            break;
        }
        // A third comma stops the scan with the count at 3, the same count a three-item list
        // reaches on its ')'.
        if (ch == ',') {
            ++m_nTensionCount;
            if (m_nTensionCount > 2)
                break;
            k = 0;
            continue;
        }
        switch (k) {
        case 0:
            if (IsDigit(ch)) {
                m_byTensionAcci[m_nTensionCount] = 0;
                number[0] = static_cast<BYTE>(ch);
                number[2] = 1;
                k = 2;
            } else {
                m_byTensionAcci[m_nTensionCount] = static_cast<BYTE>(AsciiToAcci(ch));
                k = 1;
            }
            break;
        // When the tension passed IsTension, a digit follows the accidental here.
        case 1:
            number[0] = static_cast<BYTE>(ch);
            number[2] = 1;
            k = 2;
            break;
        case 2:
            number[1] = static_cast<BYTE>(ch);
            number[2] = 2;
            k = 3;
            break;
        default:
            break; // further characters of this tension are skipped
        }
    }
}

int CChordSurfix::ReadFromMem(unsigned char* buffer, DWORD* pos, DWORD* length)
{
    // The start position is kept so that a failure in the count or the codes rewinds to the
    // record's beginning, name included.
    const DWORD start = *pos;
    CString name;
    if (!ReadCStringFromMem(buffer, pos, length, name))
        return 0;
    chordrecord::Cursor cursor(buffer, pos, length);
    BYTE count = 0;
    // Room for 255 codes, the most a one-byte count can announce.
    BYTE codes[255];
    if (!cursor.U8(count) || !cursor.Bytes(codes, count)) {
        *pos = start;
        return 0;
    }
    // The name is applied only after the whole record has been read. The codes are appended to any
    // this suffix already holds rather than replacing them.
    SetRealName(name);
    m_Info.Reserve(m_Info.GetSize() + count);
    for (int i = 0; i < count; ++i)
        m_Info.AddInfo(codes[i]);
    return 1;
}

int CChordSurfix::WriteToMem(unsigned char*& buffer, DWORD* pos, DWORD* capacity)
{
    const int nameLength = m_strRealName.GetLength();
    const int count = m_Info.GetSize();
    // The count is one byte; a longer code string could not be read back.
    if (count > 255 || nameLength > 0xFFFF)
        return 0;
    chordrecord::Writer writer(buffer, pos, capacity);
    // All the room is reserved before anything is written, so a failed reservation returns 0 with
    // nothing written.
    if (!writer.Reserve(static_cast<size_t>(nameLength) + static_cast<size_t>(count) + 3))
        return 0;
    if (!WriteCStringToMem(buffer, pos, capacity, m_strRealName))
        return 0;
    writer.U8(static_cast<BYTE>(count));
    for (int i = 0; i < count; ++i)
        writer.U8(m_Info.GetAt(i));
    return 1;
}

// --- CChordSurfixProc -------------------------------------------------------

CChordSurfixProc::CChordSurfixProc() = default;

CChordSurfixProc::~CChordSurfixProc()
{
    // The dictionary owns every suffix added to it and deletes them here.
    DeleteAllSurfixes();
}

void CChordSurfixProc::AddSurfix(CChordSurfix* surfix)
{
    // Takes ownership; the suffix is later deleted by DeleteAt or DeleteAllSurfixes.
    m_listSurfix.AddTail(surfix);
}

POSITION CChordSurfixProc::GetFirstSurfixPos() const
{
    return m_listSurfix.GetHeadPosition();
}

CChordSurfix* CChordSurfixProc::GetNextSurfix(POSITION& position) const
{
    // Returns the suffix at position and moves position on, to null after the last one.
    return m_listSurfix.GetNext(position);
}

POSITION CChordSurfixProc::FindSurfixShortName(const CString& name) const
{
    if (m_listSurfix.IsEmpty())
        return nullptr;
    // Spaces are removed on both sides, so 'maj 7' finds 'maj7'. The first match in list order
    // wins.
    const CString wanted = WithoutBlanks(name);
    for (POSITION position = m_listSurfix.GetHeadPosition(); position != nullptr;) {
        // The position is saved before GetNext advances it, so the match itself is returned.
        const POSITION here = position;
        if (WithoutBlanks(m_listSurfix.GetNext(position)->m_strShortName) == wanted)
            return here;
    }
    return nullptr;
}

POSITION CChordSurfixProc::FindSurfixRealName(const CString& name) const
{
    if (m_listSurfix.IsEmpty())
        return nullptr;
    // The same search as FindSurfixShortName, but on the full names, layout marks included.
    const CString wanted = WithoutBlanks(name);
    for (POSITION position = m_listSurfix.GetHeadPosition(); position != nullptr;) {
        const POSITION here = position;
        if (WithoutBlanks(m_listSurfix.GetNext(position)->m_strRealName) == wanted)
            return here;
    }
    return nullptr;
}

void CChordSurfixProc::DeleteAt(POSITION position)
{
    CChordSurfix* surfix = m_listSurfix.GetAt(position);
    m_listSurfix.RemoveAt(position);
    // Clearing the current pointer keeps it from naming a deleted suffix.
    if (surfix == m_pCurSurfix)
        m_pCurSurfix = nullptr;
    delete surfix;
}

void CChordSurfixProc::DeleteAllSurfixes()
{
    while (!m_listSurfix.IsEmpty())
        delete m_listSurfix.RemoveHead();
    m_pCurSurfix = nullptr;
}
