// Rhythm-pattern groups and the group folder.

#include "harmony/RtmGrpInfo.h"

#include "harmony/CappedFile.h"
#include "harmony/ChordRtBsInfo.h"
#include "model/TextHelpers.h"

#include <new>
#include <vector>

// The single group list that the reset hook clears.
CRtmGrpInfoProc procRtmGrpInfo;

namespace {

// String resource id of the group file extension.
constexpr UINT kGroupExtensionString = 125;
// Group files are short lists; anything larger is not one.
constexpr DWORD kMaxGroupFileBytes = 16u * 1024u * 1024u;

void ResetRhythmGroups()
{
    procRtmGrpInfo.DeleteAllGroupInfos();
}

KvProcessReset s_resetRtmGrpInfo("rhythm groups", &ResetRhythmGroups);

// Builds folder, backslash, title, dot, then the loaded extension, e.g. folder "Groups" and title
// "Rock" give "Groups\Rock." followed by the extension.
CString GroupFilePath(const CString& folder, const CString& title)
{
    CString extension;
    extension.LoadString(kGroupExtensionString);
    return folder + "\\" + title + "." + extension;
}

// A name that can only be a file title inside the folder: no folder
// separator, drive mark, wildcard or control character, and no "." or "..".
bool IsSafeTitle(const CString& title)
{
    if (title.IsEmpty() || title == "." || title == "..")
        return false;
    for (int i = 0; i < title.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(title[i]);
        // Control bytes and DEL are refused along with the separators below; '/' is among them,
        // which is why the group list writes '/' as '~'.
        if (c < 0x20 || c == 0x7F)
            return false;
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool FolderExists(const CString& folder)
{
    CFileFind finder;
    BOOL found = finder.FindFile(folder);
    if (found) {
        // FindNextFile has to run before IsDirectory can be asked, so a path that does not exist
        // and a path naming a plain file both give false.
        finder.FindNextFile();
        found = finder.IsDirectory();
    }
    finder.Close();
    return found != FALSE;
}

// Group names keep '/' in memory but '~' on disk; a name that already holds '~' comes back from
// disk with '/' in its place.
void SlashToTilde(CString& name)
{
    name.Replace('/', '~');
}

void TildeToSlash(CString& name)
{
    name.Replace('~', '/');
}

} // namespace

// --- one group ---------------------------------------------------------------

CRtmGrpInfo::CRtmGrpInfo() : CPtrList(10) {}

CRtmGrpInfo::~CRtmGrpInfo()
{
    DeleteAllRtmInfos();
}

// The group owns each RHYTHM_INFO in its list; clearing also drops the current pattern so it never
// points at a deleted entry.
void CRtmGrpInfo::DeleteAllRtmInfos()
{
    while (!IsEmpty())
        delete static_cast<RHYTHM_INFO*>(RemoveHead());
    m_pCurRtmInfo = nullptr;
}

// A null POSITION is ignored; removing the current pattern clears m_pCurRtmInfo before the entry
// is deleted.
void CRtmGrpInfo::DeleteAt(POSITION pos)
{
    if (!pos)
        return;
    auto* info = static_cast<RHYTHM_INFO*>(GetAt(pos));
    RemoveAt(pos);
    if (info == m_pCurRtmInfo)
        m_pCurRtmInfo = nullptr;
    delete info;
}

void CRtmGrpInfo::AddRtmInfo(RHYTHM_INFO* info)
{
    AddTail(info);
}

POSITION CRtmGrpInfo::GetFirstRtmInfoPos() const
{
    return GetHeadPosition();
}

RHYTHM_INFO* CRtmGrpInfo::GetNextRtmInfo(POSITION& pos) const
{
    return static_cast<RHYTHM_INFO*>(GetNext(pos));
}

POSITION CRtmGrpInfo::FindRtmPatName(const CString& name) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        // The position is saved before GetNextRtmInfo advances pos, so the match's own position is
        // returned; the first entry with an exactly equal name wins.
        const POSITION at = pos;
        if (GetNextRtmInfo(pos)->m_strPatName == name)
            return at;
    }
    return nullptr;
}

int CRtmGrpInfo::FindAndSetCurRtmPat(const CString& name)
{
    const POSITION at = FindRtmPatName(name);
    // A miss clears the current pattern, and the result is 1 on a hit, 0 on a miss.
    m_pCurRtmInfo = at ? static_cast<RHYTHM_INFO*>(GetAt(at)) : nullptr;
    return at ? 1 : 0;
}

int CRtmGrpInfo::SetRtmNamesToCombo(CComboBox& combo)
{
    combo.ResetContent();
    for (POSITION pos = GetHeadPosition(); pos;)
        combo.AddString(GetNextRtmInfo(pos)->m_strPatName);
    return 1;
}

int CRtmGrpInfo::SetRtmNamesToList(CListBox& list)
{
    list.ResetContent();
    for (POSITION pos = GetHeadPosition(); pos;)
        list.AddString(GetNextRtmInfo(pos)->m_strPatName);
    return 1;
}

int CRtmGrpInfo::SetCurRtmSelInCombo(CComboBox& combo)
{
    if (!m_pCurRtmInfo)
        return -1;
    // When the name is not in the combo the selection is left as it was and -1 comes back.
    const int index = FindStringWithCase(combo, -1, m_pCurRtmInfo->m_strPatName);
    if (index >= 0)
        combo.SetCurSel(index);
    return index < 0 ? -1 : index;
}

int CRtmGrpInfo::SetCurRtmSelInList(CListBox& list)
{
    if (!m_pCurRtmInfo)
        return -1;
    const int index = FindStringWithCase(list, -1, m_pCurRtmInfo->m_strPatName);
    if (index >= 0)
        list.SetCurSel(index);
    return index < 0 ? -1 : index;
}

int CRtmGrpInfo::GetCurRtmFromComboSel(CComboBox& combo)
{
    // The current pattern is cleared first, so no selection, or a selected text that names no
    // pattern, leaves none; the combo index is returned either way.
    m_pCurRtmInfo = nullptr;
    const int index = combo.GetCurSel();
    if (index != -1) {
        CString text;
        combo.GetLBText(index, text);
        FindAndSetCurRtmPat(text);
    }
    return index;
}

int CRtmGrpInfo::GetCurRtmFromListSel(CListBox& list)
{
    m_pCurRtmInfo = nullptr;
    const int index = list.GetCurSel();
    if (index != -1) {
        CString text;
        list.GetText(index, text);
        FindAndSetCurRtmPat(text);
    }
    return index;
}

int CRtmGrpInfo::ReadRtmInfos(const CString& folder)
{
    DeleteAllRtmInfos();
    // The title is checked before any path is built from it; a refused title leaves the group
    // empty and returns 0.
    if (!IsSafeTitle(m_strGrpName))
        return 0;
    // The working directory is set to szCurDirectory first, so a relative folder resolves against
    // it.
    SetCurrentDirectoryA(szCurDirectory);

    std::vector<char> text;
    bool complete = false;
    // A file that is missing, longer than kMaxGroupFileBytes, read only in part or empty yields 0
    // and an empty group.
    if (!kvharmony::ReadCappedFile(GroupFilePath(folder, m_strGrpName), kMaxGroupFileBytes, text, &complete) ||
        !complete || text.empty())
        return 0;

    // Lines "pattern=file" ending in CR LF, a lone CR or the end of the
    // text. A line without '=' runs into the next pattern's name.
    const size_t size = text.size();
    size_t p = 0;
    // Traced on "A=a\r\nB=b": the first line gives pattern A with file a, the CR LF is skipped,
    // the second gives B with file b; "X\r\nB=b" gives one pattern named "X\r\nB".
    while (p < size) {
        // Blank lines, whether CR LF or a lone CR, are skipped.
        if (text[p] == '\r') {
            ++p;
            if (p < size && text[p] == '\n')
                ++p;
            continue;
        }
        size_t equals = p;
        while (equals < size && text[equals] != '=')
            ++equals;
        // Text with no further '=' ends the parse; the patterns already read stay and the result
        // is still 1.
        if (equals == size)
            break;
        auto* info = new RHYTHM_INFO;
        info->m_strPatName = CString(text.data() + p, static_cast<int>(equals - p));
        AddRtmInfo(info);
        const size_t start = equals + 1;
        // A last line "name=" keeps its pattern with an empty file name.
        if (start >= size)
            break;
        size_t end = start;
        // The file name runs to the next CR only, so a bare LF stays inside it.
        while (end < size && text[end] != '\r')
            ++end;
        info->m_strFileName = CString(text.data() + start, static_cast<int>(end - start));
        p = end + 1;
        if (p < size && text[p] == '\n')
            ++p;
    }
    return 1;
}

// Writes each pattern as "pattern=file" plus CR LF in list order, replacing any earlier file; a
// refused title, an open failure or a file exception returns 0.
int CRtmGrpInfo::WriteRtmInfos(const CString& folder)
{
    if (!IsSafeTitle(m_strGrpName))
        return 0;
    CString text;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const RHYTHM_INFO* info = GetNextRtmInfo(pos);
        text += info->m_strPatName;
        text += '=';
        text += info->m_strFileName;
        text += "\r\n";
    }
    SetCurrentDirectoryA(szCurDirectory);
    try {
        CFile file;
        if (!file.Open(GroupFilePath(folder, m_strGrpName), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
            return 0;
        file.Write(static_cast<const char*>(text), static_cast<UINT>(text.GetLength()));
        file.Close();
    } catch (const CFileException&) {
        return 0;
    }
    return 1;
}

// Deep copy of every entry; the current pattern is found again by name in the copy, so with
// duplicate names it lands on the first of them.
CRtmGrpInfo& CRtmGrpInfo::operator=(CRtmGrpInfo& source)
{
    if (this == &source)
        return *this;
    DeleteAllRtmInfos();
    m_strGrpName = source.m_strGrpName;
    for (POSITION pos = source.GetHeadPosition(); pos;)
        AddRtmInfo(new RHYTHM_INFO(*source.GetNextRtmInfo(pos)));
    if (source.m_pCurRtmInfo)
        FindAndSetCurRtmPat(source.m_pCurRtmInfo->m_strPatName);
    return *this;
}

// --- the group list ----------------------------------------------------------

CRtmGrpInfoProc::CRtmGrpInfoProc() : CPtrList(10) {}

CRtmGrpInfoProc::~CRtmGrpInfoProc()
{
    DeleteAllGroupInfos();
}

// The list owns its groups, and the current group is cleared with them.
void CRtmGrpInfoProc::DeleteAllGroupInfos()
{
    while (!IsEmpty())
        delete static_cast<CRtmGrpInfo*>(RemoveHead());
    m_pCurGrpInfo = nullptr;
}

POSITION CRtmGrpInfoProc::FindRtmGrpName(const CString& name) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (static_cast<CRtmGrpInfo*>(GetNext(pos))->m_strGrpName == name)
            return at;
    }
    return nullptr;
}

int CRtmGrpInfoProc::FindAndSetCurRtmGrp(const CString& name)
{
    const POSITION at = FindRtmGrpName(name);
    m_pCurGrpInfo = at ? static_cast<CRtmGrpInfo*>(GetAt(at)) : nullptr;
    return at ? 1 : 0;
}

// With no current group this reports 1 without looking for anything, while the group's own search
// reports 0 on a miss.
int CRtmGrpInfoProc::FindAndSetCurRtmPat(const CString& name)
{
    if (!m_pCurGrpInfo)
        return 1;
    return m_pCurGrpInfo->FindAndSetCurRtmPat(name);
}

// The group is taken out of the list and deleted; its file on disk is not touched here. Returns 0
// when no group has that name.
int CRtmGrpInfoProc::DelGroupInfo(CString& name)
{
    const POSITION at = FindRtmGrpName(name);
    if (!at)
        return 0;
    auto* group = static_cast<CRtmGrpInfo*>(GetAt(at));
    RemoveAt(at);
    if (group == m_pCurGrpInfo)
        m_pCurGrpInfo = nullptr;
    delete group;
    return 1;
}

int CRtmGrpInfoProc::SetGroupNamesToCombo(CComboBox& combo)
{
    combo.ResetContent();
    for (POSITION pos = GetHeadPosition(); pos;)
        combo.AddString(static_cast<CRtmGrpInfo*>(GetNext(pos))->m_strGrpName);
    return 1;
}

int CRtmGrpInfoProc::SetCurGrpSelInCombo(CComboBox& combo)
{
    if (!m_pCurGrpInfo)
        return -1;
    const int index = FindStringWithCase(combo, -1, m_pCurGrpInfo->m_strGrpName);
    if (index >= 0)
        combo.SetCurSel(index);
    return index < 0 ? -1 : index;
}

int CRtmGrpInfoProc::GetCurGrpFromComboSel(CComboBox& combo)
{
    // Unlike the pattern version, the current group is kept when nothing is selected; a selected
    // text that names no group clears it.
    const int index = combo.GetCurSel();
    if (index != -1) {
        CString text;
        combo.GetLBText(index, text);
        FindAndSetCurRtmGrp(text);
    }
    return index;
}

int CRtmGrpInfoProc::SetCurRtmSelInCombo(CComboBox& combo)
{
    return m_pCurGrpInfo ? m_pCurGrpInfo->SetCurRtmSelInCombo(combo) : -1;
}

int CRtmGrpInfoProc::SetCurRtmSelInList(CListBox& list)
{
    return m_pCurGrpInfo ? m_pCurGrpInfo->SetCurRtmSelInList(list) : -1;
}

int CRtmGrpInfoProc::GetCurRtmFromComboSel(CComboBox& combo)
{
    return m_pCurGrpInfo ? m_pCurGrpInfo->GetCurRtmFromComboSel(combo) : -1;
}

int CRtmGrpInfoProc::GetCurRtmFromListSel(CListBox& list)
{
    return m_pCurGrpInfo ? m_pCurGrpInfo->GetCurRtmFromListSel(list) : -1;
}

int CRtmGrpInfoProc::ReadGroupInfos(const CString& folder)
{
    DeleteAllGroupInfos();
    SetCurrentDirectoryA(szCurDirectory);
    // A missing folder is created and the result is 0 with the list empty.
    if (!FolderExists(folder)) {
        CreateDirectoryA(folder, nullptr);
        return 0;
    }

    CString extension;
    extension.LoadString(kGroupExtensionString);
    std::vector<CString> titles;
    {
        CFileFind finder;
        BOOL more = finder.FindFile(folder + "\\*." + extension);
        while (more) {
            // FindNextFile reports whether more matches follow, so the last match is still taken
            // on the pass where more turns FALSE.
            more = finder.FindNextFile();
            if (!finder.IsDirectory())
                titles.push_back(finder.GetFileTitle());
        }
        finder.Close();
    }
    // Titles are all gathered and the finder closed before any group file is opened.
    for (const CString& title : titles) {
        auto* group = new CRtmGrpInfo;
        // The group is read under its on-disk title, still holding '~', and only renamed with '/'
        // after the read.
        group->m_strGrpName = title;
        // An empty or unreadable group file still lists its group.
        group->ReadRtmInfos(folder);
        TildeToSlash(group->m_strGrpName);
        // As a pointer: a list argument would append the group's entries.
        AddTail(static_cast<void*>(group));
    }
    // No group is current after a read, whatever was current before.
    m_pCurGrpInfo = nullptr;
    return 1;
}

// Always returns 1; a group whose file cannot be written is passed over silently.
int CRtmGrpInfoProc::WriteGroupInfos(const CString& folder)
{
    SetCurrentDirectoryA(szCurDirectory);
    if (!FolderExists(folder))
        CreateDirectoryA(folder, nullptr);
    for (POSITION pos = GetHeadPosition(); pos;) {
        auto* group = static_cast<CRtmGrpInfo*>(GetNext(pos));
        const CString name = group->m_strGrpName;
        // Each name is written with '~' for '/' and then restored, e.g. "Pop/Rock" goes to the
        // file "Pop~Rock" and reads back as "Pop/Rock".
        SlashToTilde(group->m_strGrpName);
        group->WriteRtmInfos(folder);
        group->m_strGrpName = name;
    }
    return 1;
}

// Each group is deep-copied through CRtmGrpInfo's operator=, and the current group is found again
// by name in the copy.
CRtmGrpInfoProc& CRtmGrpInfoProc::operator=(CRtmGrpInfoProc& source)
{
    if (this == &source)
        return *this;
    DeleteAllGroupInfos();
    for (POSITION pos = source.GetHeadPosition(); pos;) {
        auto* copy = new CRtmGrpInfo;
        *copy = *static_cast<CRtmGrpInfo*>(source.GetNext(pos));
        AddTail(static_cast<void*>(copy));
    }
    if (source.m_pCurGrpInfo)
        FindAndSetCurRtmGrp(source.m_pCurGrpInfo->m_strGrpName);
    return *this;
}
