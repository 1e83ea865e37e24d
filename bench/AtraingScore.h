#pragma once
// atraing.enc for the benchmarks: its bytes as the tests find the file, and
// its import into a fresh document as the host imports it.

#include "Kvorel.h"
#include "import/EncImport.h"
#include "support/EncoreWriter.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace kvbench {

// The file's bytes; empty when it is not there.
inline std::vector<BYTE> AtraingBytes()
{
    const auto path = kvtest::SharedEncoreFile("atraing.enc");
    if (!path)
        return {};
    std::ifstream in(*path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 1 when the bytes import into the document.
inline int ImportAtraing(std::vector<BYTE>& bytes, CKVDoc& doc)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CEncDoc enc;
    CDC dc;
    dc.Attach(KvCreateRecordingDC(800, 600, 72));
    return ImportEncore(file, enc, doc, &dc, doc.m_ScoreView, nullptr);
}

} // namespace kvbench
