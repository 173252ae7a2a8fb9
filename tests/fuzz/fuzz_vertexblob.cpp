// Feeds arbitrary vertex blobs, with the vertex count a scheme row claims,
// to the vertex reader, and re-bases and re-encodes what it accepts.
#include "scheme/objects/SchemRow.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    int32_t count = 0;
    std::memcpy(&count, data, 4);
    const bool isInteger = (data[4] & 1) != 0;
    const QByteArray blob(reinterpret_cast<const char*>(data) + 5, static_cast<qsizetype>(size - 5));
    bool matched = false;
    QList<TRealPoint> pix = DecodeVertices(blob, count, isInteger, &matched);
    if (pix.size() * 8 > blob.size() + 8)
        __builtin_trap(); // never more vertices than the blob holds
    float xo = 0, yo = 0;
    if (NeedsRebase(pix))
        RebaseOrigin(xo, yo, pix);
    const QByteArray again = EncodeVertices(pix);
    (void)again.size();
    return 0;
}
