/*
 * Renders a document as indented text in a fixed order. It prints the doc metrics, then the first
 * system with its staves, measures and ossia staves, then the three title symbols, then each page
 * with its blocks and symbols. Dumper makes two passes over the same tree. The numbering pass
 * gives each symbol id reached through a live reference a sequence number in visiting order. The
 * dump pass prints ids through that numbering, so the text does not depend on the stored id
 * values. Both passes filter references through ForLiveRefs, and each call builds a fresh Dumper,
 * so numbering restarts at 1.
 */
#include "support/CanonicalDump.h"

#include "support/ScoreGenerator.h"

#if KV_GENERATE_CHORD_SYMBOLS
#include "harmony/ChordSymbol.h"
#endif

#include <cstdarg>
#include <cstdio>
#include <map>

namespace kvtest {

namespace {

// For these kinds m_dwWord and m_lHeight hold ids of other symbols, so DumpMsg prints them through
// the numbering instead of as raw numbers.
bool JoinsById(BYTE kind)
{
    return kind == MSG_TIE || kind == MSG_SLUR || kind == MSG_TUPLET;
}

class Dumper {
public:
    // Only the first system is dumped. With no systems m_system is null, and Run prints just the
    // metrics, titles and pages.
    Dumper(CKVDoc& doc, bool staffNames, bool ossiaBottoms)
        : m_doc(doc), m_system(doc.m_arrSystem.GetSize() > 0 ? doc.m_arrSystem.GetAt(0) : nullptr),
          m_staffNames(staffNames), m_ossiaBottoms(ossiaBottoms)
    {
    }

    std::string Run()
    {
        // Ids first, in file order, so that a tie can name a note that
        // comes after it.
        if (m_system) {
            // The system node's refs are numbered first, then each staff with its measures, then
            // the ossia staves, the same order the dump prints them.
            NumberNode(*m_system);
            for (short i = 0; i < m_system->GetStaffNum(); ++i)
                NumberStaff(*m_system->GetStaff(i));
            for (int i = 0; i < OssiaCount(); ++i)
                NumberStaff(*m_system->GetOssiaStaff(static_cast<short>(i)));
        }

        Line(0, "doc metrics %d %d %d %d", m_doc.m_nStaffSpace, m_doc.m_nScoreFontSize, m_doc.m_nFontHeight,
             m_doc.m_nFontHeight78);
        if (m_system) {
            Line(0, "system staves %d ossia %d", m_system->GetStaffNum(), OssiaCount());
            DumpNode(1, *m_system);
            for (short i = 0; i < m_system->GetStaffNum(); ++i)
                DumpStaff(1, "staff", *m_system->GetStaff(i));
            for (int i = 0; i < OssiaCount(); ++i)
                DumpStaff(1, "ossia-staff", *m_system->GetOssiaStaff(static_cast<short>(i)));
        }
        // All three title slots are dereferenced, so each must be non-null.
        for (int i = 0; i < 3; ++i) {
            Line(0, "title %d", i);
            DumpMsg(1, *m_doc.m_pTitleMsg[i]);
        }
        const short pages = m_doc.GetPageNum();
        for (short p = 0; p < pages; ++p)
            DumpPage(0, *m_doc.GetPage(p));
        return m_out;
    }

private:
    int OssiaCount() const
    {
        return m_system && m_system->m_pOssiaStaffArray ? m_system->m_pOssiaStaffArray->GetSize() : 0;
    }

    CKVMsg* Lookup(DWORD id) const
    {
        // The message map is indexed by id. Id 0, ids at or past the map's size and a missing
        // system all give null.
        if (!m_system || id == 0 || id >= static_cast<DWORD>(m_system->m_arrMsgMap.GetSize()))
            return nullptr;
        return m_system->m_arrMsgMap.GetAt(static_cast<int>(id));
    }

    void Number(DWORD id)
    {
        // The first sighting wins, and repeats keep their number: refs to stored ids 57, 12, 57
        // number 57 as #1 and 12 as #2.
        if (id != 0 && m_order.find(id) == m_order.end()) {
            const int next = static_cast<int>(m_order.size()) + 1;
            m_order[id] = next;
        }
    }

    // The writer leaves out references whose symbol is gone.
    template <typename Visit>
    void ForLiveRefs(CKVObject& node, Visit visit)
    {
        for (int i = 0; i < node.m_arrMsgRef.GetSize(); ++i) {
            const MsgRef* ref = node.m_arrMsgRef.GetAt(i);
            if (!ref || !Lookup(ref->dwMsgId))
                continue;
            // With staff names turned off, staff-name symbols are skipped in both passes, so they
            // neither print nor take a number.
            if (!m_staffNames && Lookup(ref->dwMsgId)->m_byKind == MSG_STAFFNAME)
                continue;
            visit(*ref, *Lookup(ref->dwMsgId));
        }
    }

    void NumberNode(CKVObject& node)
    {
        ForLiveRefs(node, [this](const MsgRef& ref, CKVMsg& msg) {
            Number(ref.dwMsgId);
            // Only owned symbols are walked into; a non-owned ref numbers just its target id.
            if (ref.byOwner) {
                // The symbol's own m_dwMsgId is numbered right after the ref id, before any ids
                // inside the symbol.
                Number(msg.m_dwMsgId);
                NumberNode(msg);
            }
        });
    }

    void NumberStaff(CKVStaff& staff)
    {
        NumberNode(staff);
        for (LONG m = 0; m < staff.GetMeasNum(); ++m)
            NumberNode(*staff.GetMeas(m));
    }

    std::string Id(DWORD id) const
    {
        // Id 0 means no id and prints as "0". An id the numbering pass never saw prints "?", for
        // example a join to a symbol outside the walked tree. Any other id prints as "#" and its
        // sequence number.
        if (id == 0)
            return "0";
        const auto found = m_order.find(id);
        return found == m_order.end() ? "?" : "#" + std::to_string(found->second);
    }

    static std::string Hex(const BYTE* bytes, int length)
    {
        std::string text;
        // Two upper-case hex digits plus the terminator fit in four chars; bytes {0x0A, 0xFF} give
        // "0AFF".
        char cell[4];
        for (int i = 0; i < length; ++i) {
            std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
            text += cell;
        }
        return text;
    }

    static std::string Text(const char* chars, size_t size)
    {
        size_t length = 0;
        // Scanning stops at the first NUL or at size, whichever comes first, so bytes after a
        // terminator are ignored: a 4-char field holding '3', NUL, 'x', 'y' gives "33".
        while (length < size && chars[length])
            ++length;
        return Hex(reinterpret_cast<const BYTE*>(chars), static_cast<int>(length));
    }

    void Line(int depth, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // Each depth level indents by two spaces, followed by the formatted text and a newline.
        m_out.append(static_cast<size_t>(depth) * 2, ' ');
        m_out += text;
        m_out += '\n';
    }

    void DumpHead(int depth, const CKVObject& node)
    {
        // Only nodes with a non-zero head length and a head buffer print a head line.
        if (node.m_wHeadLen > 0 && node.m_pHead)
            Line(depth, "head %s", Hex(node.m_pHead, node.m_wHeadLen).c_str());
    }

    void DumpRefs(int depth, CKVObject& node)
    {
        ForLiveRefs(node, [this, depth](const MsgRef& ref, CKVMsg& msg) {
            Line(depth, "ref %s own %d", Id(ref.dwMsgId).c_str(), ref.byOwner ? 1 : 0);
            if (ref.byOwner)
                DumpMsg(depth + 1, msg);
        });
    }

    void DumpNode(int depth, CKVObject& node)
    {
        Line(depth, "node obj %u word %u", node.m_wObjWord, static_cast<unsigned>(node.m_dwWord));
        DumpHead(depth, node);
        DumpRefs(depth, node);
    }

    void DumpMsg(int depth, CKVMsg& msg)
    {
        const bool joins = JoinsById(msg.m_byKind);
        // Symbols outside the system keep their stored ids.
        const std::string id = msg.m_pSystem ? Id(msg.m_dwMsgId) : std::to_string(msg.m_dwMsgId);
        // For tie, slur and tuplet, word and height go through Id, and height is cast to DWORD
        // first.
        const std::string word = joins ? Id(msg.m_dwWord) : std::to_string(msg.m_dwWord);
        const std::string height = joins ? Id(static_cast<DWORD>(msg.m_lHeight)) : std::to_string(msg.m_lHeight);
        // Voice, replace, accidental and dots print only their low four bits, and size only its
        // low byte, so the other bits of those fields never show in the dump.
        Line(depth,
             "msg %s kind %u voice %u again %u size %u marks %u,%u acc %u dots %u type %u dur %u flag %u "
             "layout %d,%d,%d,%d perform %d pos %d,%d pos2 %d,%d height %s colour %u obj %u word %s",
             id.c_str(), msg.m_byKind, msg.m_byVoice & 0x0F, msg.m_byReplace & 0x0F, msg.m_wSize & 0xFF,
             msg.m_byMark1, msg.m_byMark2, msg.m_byAccidental & 0x0F, msg.m_byDots & 0x0F, msg.m_wHeadType,
             msg.m_wDuration, msg.m_wFlag, msg.m_nLayout1, msg.m_nLayout2, msg.m_nLayout3, msg.m_nLayout4,
             msg.m_nPerformStart, msg.m_nPosX, msg.m_nPosY, msg.m_nPosX2, msg.m_nPosY2, height.c_str(),
             static_cast<unsigned>(msg.m_crColor), msg.m_wObjWord, word.c_str());
        DumpHead(depth + 1, msg);
#if KV_GENERATE_CHORD_SYMBOLS
        // When chord symbols are compiled in, a chord adds a line with its root, bass and suffix
        // name; the name and fret flags and the presence of a rhythm each print as 1 or 0.
        if (CChordSymbol* chord = dynamic_cast<CChordSymbol*>(&msg)) {
            CString suffix = chord->m_Surfix.GetRealName();
            Line(depth + 1, "chord root %d bass %d suffix %s name %d fret %d rhythm %d", chord->m_nRoot,
                 chord->m_nBass, static_cast<const char*>(suffix), chord->m_bShowName ? 1 : 0,
                 chord->m_bShowFret ? 1 : 0, chord->m_pRhythm ? 1 : 0);
        }
#endif
        DumpRefs(depth + 1, msg);
    }

    void DumpMeas(int depth, CKVMeas& meas)
    {
        // m_dwWord prints as "ending-height" through a short cast, so only its low 16 bits count,
        // read as signed.
        Line(depth,
             "meas obj %u header %d ending-height %d style %u num %s den %s ending-text %s bars %u,%u clef %u "
             "option %u options %u ending %u,%u,%u,%u lines %u,%u marker %u time %d/%d key %u,%u ending-word %u",
             meas.m_wObjWord, meas.m_nHeaderWidth, static_cast<short>(meas.m_dwWord), meas.m_byTimeStyle,
             Text(meas.m_szTimeNumText, sizeof meas.m_szTimeNumText).c_str(),
             Text(meas.m_szTimeDenText, sizeof meas.m_szTimeDenText).c_str(),
             Text(meas.m_szEndingText, sizeof meas.m_szEndingText).c_str(), meas.m_byStartBar, meas.m_byEndBar,
             meas.m_byInitClef, meas.m_byOption, meas.m_byOptions, meas.m_byEndingNum, meas.m_byEndingPos,
             meas.m_byEndingByte, meas.m_byEndingOffset, meas.m_wEndingLine1, meas.m_wEndingLine2, meas.m_wMarker,
             meas.m_nTimeNum, meas.m_nTimeDen, meas.m_byKeyType, meas.m_byKeyCount, meas.m_wEndingWord);
        DumpHead(depth + 1, meas);
        DumpRefs(depth + 1, meas);
    }

    void DumpStaff(int depth, const char* label, CKVStaff& staff)
    {
        Line(depth,
             "%s name %s clef %u kind %u lines %u channels %s first %s second %s third %s display %u "
             "brackets %u,%u,%u word %u measures %d",
             label, Text(staff.m_szName, sizeof staff.m_szName).c_str(), staff.m_byClefType, staff.m_byStaffKind,
             staff.m_byLineCount, Hex(staff.m_byChannel, CKVStaff::VOICES).c_str(),
             Hex(staff.m_byVoiceFirst, CKVStaff::VOICES).c_str(), Hex(staff.m_byVoiceSecond, CKVStaff::VOICES).c_str(),
             Hex(staff.m_byVoiceThird, CKVStaff::VOICES).c_str(), staff.m_byDisplayFlags, staff.m_byGroupBracket[0],
             staff.m_byGroupBracket[1], staff.m_byGroupBracket[2], staff.m_wStaffWord,
             static_cast<int>(staff.GetMeasNum()));
        DumpNode(depth + 1, staff);
        // The measures follow the staff's node line at the same depth, in index order.
        for (LONG m = 0; m < staff.GetMeasNum(); ++m)
            DumpMeas(depth + 1, *staff.GetMeas(m));
    }

    int StaffIndex(CKVStaff* staff, bool ossia) const
    {
        // Ossia blocks look up their staves in the ossia list and others in the main list. The
        // result is -1 when the staff is not in the list or the list is null.
        CKVStaffPtrArray* list = ossia ? m_system->m_pOssiaStaffArray : m_system->m_pStaffArray;
        for (int i = 0; list && i < list->GetSize(); ++i) {
            if (list->GetAt(i) == staff)
                return i;
        }
        return -1;
    }

    void DumpBlock(int depth, CKVBlock& block)
    {
        // Any kind other than KIND_NORMAL counts as ossia, and an ossia block's bottom edge prints
        // as "-" unless ossiaBottoms is set.
        const bool ossia = block.m_byKind != CKVBlock::KIND_NORMAL;
        const std::string bottom = ossia && !m_ossiaBottoms ? "-" : std::to_string(block.m_rcBlock.bottom);
        Line(depth, "block kind %u first %d count %d rect %d,%d,%d,%s", block.m_byKind, block.m_nFirstMeas,
             block.m_nMeasCount, static_cast<int>(block.m_rcBlock.left), static_cast<int>(block.m_rcBlock.top),
             static_cast<int>(block.m_rcBlock.right), bottom.c_str());
        for (short s = 0; s < block.GetStaffNum(); ++s) {
            CKVStaff* staff = block.GetStaff(s);
            // The value -20 marks a staff with no entry in m_arrStaffEntry; otherwise the first
            // matching entry supplies the value.
            int value = -20;
            for (int e = 0; e < block.m_arrStaffEntry.GetSize(); ++e) {
                const BlockStaffEntry* entry = block.m_arrStaffEntry.GetAt(e);
                if (entry && entry->pStaff == staff) {
                    value = entry->wValue;
                    break;
                }
            }
            // Staves past the end of m_arrStaffY print y 0, and stored values print as signed
            // 16-bit numbers.
            const int y = s < block.m_arrStaffY.GetSize() ? static_cast<short>(block.m_arrStaffY.GetAt(s)) : 0;
            Line(depth + 1, "staff %d y %d value %d", m_system ? StaffIndex(staff, ossia) : -1, y, value);
        }
        std::string bounds;
        for (int i = 0; i < block.m_arrMeasX.GetSize(); ++i)
            bounds += " " + std::to_string(block.m_arrMeasX.GetAt(i));
        Line(depth + 1, "bounds%s", bounds.c_str());
        // Null name points print as "none", so the number of lines still matches the array size.
        for (int i = 0; i < block.m_arrStaffNamePoint.GetSize(); ++i) {
            const POINT* point = block.m_arrStaffNamePoint.GetAt(i);
            if (point)
                Line(depth + 1, "name-point %d,%d", static_cast<int>(point->x), static_cast<int>(point->y));
            else
                Line(depth + 1, "name-point none");
        }
    }

    void DumpPage(int depth, CKVPage& page)
    {
        Line(depth, "page print %d,%d,%d,%d blocks %d ossia %d symbols %d", static_cast<int>(page.m_rcPrint.left),
             static_cast<int>(page.m_rcPrint.top), static_cast<int>(page.m_rcPrint.right),
             static_cast<int>(page.m_rcPrint.bottom), page.GetBlockNum(), page.m_arrOssiaBlock.GetSize(),
             page.GetMsgNum());
        // Normal blocks print first, then ossia blocks, then the page's symbols.
        for (short b = 0; b < page.GetBlockNum(); ++b)
            DumpBlock(depth + 1, *page.GetBlock(b));
        for (int b = 0; b < page.m_arrOssiaBlock.GetSize(); ++b)
            DumpBlock(depth + 1, *page.m_arrOssiaBlock.GetAt(b));
        for (short i = 0; i < page.GetMsgNum(); ++i)
            DumpMsg(depth + 1, *page.GetMsg(i));
    }

    CKVDoc& m_doc;
    CKVSystem* m_system;
    bool m_staffNames;
    bool m_ossiaBottoms;
    // Maps each stored id to its sequence number; it is filled by the numbering pass and only read
    // while dumping.
    std::map<DWORD, int> m_order;
    std::string m_out;
};

} // namespace

// staffNames decides whether staff-name symbols appear at all, and ossiaBottoms whether ossia
// block bottoms print as numbers.
std::string CanonicalDump(CKVDoc& doc, bool staffNames, bool ossiaBottoms)
{
    return Dumper(doc, staffNames, ossiaBottoms).Run();
}

} // namespace kvtest
