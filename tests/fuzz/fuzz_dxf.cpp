// Drawing files of the vector underlay come from anywhere: the DXF reader and the HPGL reader
// must take any bytes, and what they read must be a drawing that can be measured and searched,
// within the drawing's budget of memory and work; a refusal gives its reason. The budget here is
// a sixteenth of the underlay's, so that an input that runs it out is done within the timeout.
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
    check(d.Budget.PeakBytes <= d.Budget.MaxBytes && d.Budget.Steps <= d.Budget.MaxSteps);
    check(d.MemoryBytes() <= d.Budget.MaxBytes);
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
    auto budgeted = [](TCadDrawing& d) {
        d.Budget.MaxBytes = TCadBudget::kMaxBytes / 16;
        d.Budget.MaxSteps = TCadBudget::kMaxSteps / 16;
    };
    {
        TCadDrawing d;
        budgeted(d);
        QString error;
        if (!ReadDxf(bytes, d, &error))
            check(!error.isEmpty());
        CheckDrawing(d);
    }
    {
        TCadDrawing d;
        budgeted(d);
        QString error;
        if (!ReadHpgl(bytes, d, &error))
            check(!error.isEmpty());
        CheckDrawing(d);
    }
    return 0;
}
