/*
 * Logs the prior state of each message, reference and slur relink record that a deep copy changes,
 * so that a failed copy can be rolled back. Scopes nest through a shared depth, and each marks
 * where the log and the pending-reference list stood when it opened. Fail undoes, newest first,
 * everything logged after its mark and drops the pending references added since. The outermost
 * scope's end clears the log and resolves pending references from its mark.
 */
#include "document/DeepCopy.h"

#include "document/CopyMsgMap.h"
#include "document/KVDoc.h"
#include "document/UndoEntry.h"
#include "model/KVMsg.h"
#include "model/KVSystem.h"

#include <vector>

namespace kvcopy {

namespace {

// kMsg saves a message's id, word and height, kRef saves a reference's id, and kRecord names a
// record that was added to a document's slur backup list.
struct Change {
    enum Kind { kMsg, kRef, kRecord } kind;
    CKVMsg* msg = nullptr;
    MsgRef* ref = nullptr;
    CKVDoc* doc = nullptr;
    SlurRelinkRecord* record = nullptr;
    DWORD id = 0;
    DWORD word = 0;
    LONG height = 0;
};

struct Log {
    std::vector<Change> changes;
    int depth = 0;
};

Log& TheLog()
{
    static Log log;
    return log;
}

void ResetLog()
{
    TheLog().changes.clear();
    TheLog().depth = 0;
}

KvProcessReset s_resetDeepCopy("deep copy change log", &ResetLog);

void Undo(const Change& change)
{
    switch (change.kind) {
    case Change::kMsg:
        change.msg->m_dwMsgId = change.id;
        change.msg->m_dwWord = change.word;
        change.msg->m_lHeight = change.height;
        break;
    case Change::kRef:
        change.ref->dwMsgId = change.id;
        break;
    case Change::kRecord: {
        // Undoing the addition removes the record's last occurrence from the document's list,
        // searching from the end, and then deletes the record.
        CPtrArray& list = change.doc->m_arrSlurBackup;
        for (int i = list.GetSize() - 1; i >= 0; --i) {
            if (list.GetAt(i) == change.record) {
                list.RemoveAt(i);
                break;
            }
        }
        delete change.record;
        break;
    }
    }
}

} // namespace

Scope::Scope() : m_mark(TheLog().changes.size()), m_pendingMark(CopyPendingRefCount())
{
    ++TheLog().depth;
}

Scope::~Scope()
{
    Log& log = TheLog();
    if (--log.depth <= 0) {
        log.depth = 0;
        log.changes.clear();
        ResolveCopyPendingRefsFrom(m_pendingMark);
    }
}

void Scope::Fail()
{
    auto& changes = TheLog().changes;
    // Newest first, so a message changed twice ends up with the oldest state that was saved for
    // it.
    while (changes.size() > m_mark) {
        Undo(changes.back());
        changes.pop_back();
    }
    DropCopyPendingRefsFrom(m_pendingMark);
}

void LogMsg(CKVMsg* msg)
{
    Change change{Change::kMsg};
    change.msg = msg;
    change.id = msg->m_dwMsgId;
    change.word = msg->m_dwWord;
    change.height = msg->m_lHeight;
    TheLog().changes.push_back(change);
}

void LogRef(MsgRef* ref)
{
    Change change{Change::kRef};
    change.ref = ref;
    change.id = ref->dwMsgId;
    TheLog().changes.push_back(change);
}

void LogRecord(CKVDoc* doc, SlurRelinkRecord* record)
{
    Change change{Change::kRecord};
    change.doc = doc;
    change.record = record;
    TheLog().changes.push_back(change);
}

void FixUpCopiedLinks(CKVSystem* system)
{
    ResolveCopyPendingRefs();
    if (!system)
        return;
    CDWordArray copies;
    GetCopyMsgMapValues(copies);
    for (int i = 0; i < copies.GetSize(); ++i) {
        // Only link-kind copies are changed: each end that names a copied original now names that
        // original's copy.
        CKVMsg* msg = system->GetMsgFromMap(copies.GetAt(i));
        if (!msg || !IsLinkKind(msg->m_byKind))
            continue;
        DWORD id = 0;
        if (LookupCopyMsgMap(msg->m_dwWord, id))
            msg->m_dwWord = id;
        if (LookupCopyMsgMap(static_cast<DWORD>(msg->m_lHeight), id))
            msg->m_lHeight = static_cast<LONG>(id);
    }
}

} // namespace kvcopy
