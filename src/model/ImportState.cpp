/*
 * Holds a process-wide import-converting flag, which a registered process reset sets back to 0.
 */
#include "model/ImportState.h"

#include "Platform.h"

int bImportConverting = 0;

namespace {

void ResetImportConverting()
{
    bImportConverting = 0;
}

KvProcessReset s_resetImportState("import converting", &ResetImportConverting);

} // namespace
