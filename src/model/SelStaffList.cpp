// The process-wide selected-staff list.

#include "model/SelStaffList.h"

#include "platform/ProcessState.h"

#include <algorithm>
#include <vector>

namespace selstaff {
namespace {

std::vector<CKVStaff*>& List()
{
    // Built on the first call and kept for the whole process.
    static std::vector<CKVStaff*> list;
    return list;
}

void Reset()
{
    // Swapping with an empty vector also frees the storage, which clear() in Clear keeps.
    std::vector<CKVStaff*>().swap(List());
}

// Registers Reset with the process reset under this label.
const KvProcessReset s_resetSelStaffList("selected-staff list", &Reset);

} // namespace

void Clear()
{
    List().clear();
}

void Add(CKVStaff* staff)
{
    List().push_back(staff);
}

int Count()
{
    return static_cast<int>(List().size());
}

CKVStaff* At(int index)
{
    // Any out-of-range index, negative ones included, gives null.
    return index >= 0 && index < Count() ? List()[static_cast<size_t>(index)] : nullptr;
}

void Forget(const CKVStaff* staff)
{
    auto& list = List();
    // Removes every copy of the staff, since Add accepts duplicates.
    if (!list.empty())
        list.erase(std::remove(list.begin(), list.end(), staff), list.end());
}

} // namespace selstaff
