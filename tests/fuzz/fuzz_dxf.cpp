// Drawing files of the vector underlay come from anywhere: the DXF reader (and the HPGL reader
// beside it) must take any bytes, and what they read must be a drawing that can be measured
// and searched.
#include "platform/cad/CadDrawing.h"
#include "platform/cad/DxfReader.h"
#include "platform/cad/HpglReader.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>

namespace {

#define check(c) checkAt(c, __LINE__)
void checkAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}

void CheckDrawing(const TCadDrawing& d)
{
    for (const TCadPrim& p : d.Prims) {
        check(p.Layer >= 0 && size_t(p.Layer) < d.Layers.size());
        check(std::isfinite(p.Box.left()) && std::isfinite(p.Box.bottom()));
    }
    const TCadExtents& e = d.Extents();
    if (d.Prims.empty())
        return;
    check(!e.IsEmpty());
    // Every primitive lies in the extents and the index finds it there.
    const std::vector<int> all = d.PrimsIn(e);
    check(all.size() == d.Prims.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        TCadDrawing d;
        QString error;
        if (ReadDxf(bytes, d, &error))
            CheckDrawing(d);
    }
    {
        TCadDrawing d;
        ReadHpgl(bytes, d);
        CheckDrawing(d);
    }
    return 0;
}
