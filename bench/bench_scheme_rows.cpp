// Loading a large scheme into an object array: a million pipe rows with vertex blobs, in every
// column the scheme table of the stand-in server sends and decoded from a rows frame as the
// connection decodes it, each turned into one pipe read from its row, and the memory a loaded
// pipe costs with and beyond its vertices. Printed, not asserted.
//
// Find by id over a loaded array is measured in bench_arrays.cpp.

#include "BenchMain.h"

#include "platform/core/LargeBlocks.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/Frame.h"
#include "scheme/arrays/SchemObjectsArr.h"
#include "scheme/objects/Pipe.h"
#include "scheme/objects/RowGateway.h"
#include "scheme/objects/SchemRow.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using TBenchArr = TSchemObjectsArr<TPipe>;

const int kRows = BenchSize(1'000'000, 2000);

// 2 to 8 vertices, 5 on average, as pipes and contours of a town's network have.
int VertexCount(int row)
{
    return 2 + row % 7;
}

QList<TRealPoint> RowVertices(int row)
{
    QList<TRealPoint> pix;
    const int n = VertexCount(row);
    for (int v = 0; v < n; ++v)
        pix.append({float(v * 12.5), float((row + v) % 97) * 0.75f});
    return pix;
}

// Pipe rows in the column order of the scheme table of the stand-in server, so that every
// lookup by name walks as far as it does there.
TDataPacket SchemePacket()
{
    using T = TValueType;
    TDataPacket p;
    const auto field = [&p](const char* name, T type) {
        p.Fields.append(TFieldDef {QString::fromLatin1(name), type, 0, false});
    };
    field("Id", T::Int32);
    field("IdObject", T::Int32);
    field("Tip", T::Int32);
    field("Xo", T::Double);
    field("Yo", T::Double);
    field("XY", T::Bytes);
    field("XYCount", T::Int32);
    field("Xcap", T::Double);
    field("Ycap", T::Double);
    field("CapAng", T::Int32);
    field("IsCapVisible", T::Bool16);
    field("Cod", T::WideString);
    field("Geo", T::Double);
    field("Vid", T::Int32);
    field("Color", T::Int32);
    field("ColorBorder", T::Int32);
    field("IdKontur", T::Int32);
    field("IdLayer", T::Int32);
    field("IdNetwork", T::Int32);
    field("zBuf", T::Int32);
    field("Nusel", T::Int32);
    field("Kusel", T::Int32);
    field("UNusel", T::Int32);
    field("UKusel", T::Int32);
    for (const char* text : {"Structure", "VvodNumber", "Block", "Number", "ShortCap", "Cap", "AbonNumber"})
        field(text, T::WideString);
    field("IdAddress", T::Int32);
    field("TkSign", T::WideString);
    field("TkColor", T::Int32);
    field("TkGeom", T::Int32);
    field("TkSize", T::Int32);
    field("Muid", T::WideString);

    const QString cod = QStringLiteral("Уч-1");
    const QString none;
    p.Rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const QList<TRealPoint> pix = RowVertices(i);
        TRow r;
        r.reserve(p.Fields.size());
        r << (3 * i + 1) << 7 << 2 << (double(i % 5000) * 4.2) << (double(i / 5000) * 3.7) << EncodeVertices(pix)
          << int(pix.size()) << -10.0 << -10.0 << 0 << true << cod << 0.0 << 0 << 0 << 0 << (i % 40) << (i % 6)
          << (1 + i % 3) << i << (i + 5) << (i + 6) << 0 << 0;
        for (int t = 0; t < 7; ++t)
            r << none;
        r << 0 << none << 0 << 0 << 0 << none;
        p.Rows.append(std::move(r));
    }
    return p;
}

// The rows as the connection gets them: one rows frame written as the server writes it and
// decoded as the client decodes it.
TDataPacket ReceivedPacket()
{
    TFrameReader reader;
    // A million rows in one frame is far beyond a frame of the protocol (the server sends
    // them in packets); the decoding of each row is the same.
    reader.SetMaxFrameSize(std::numeric_limits<qsizetype>::max());
    reader.Append(EncodeRowsFrame(1, QStringLiteral("dspSchema"), SchemePacket()));
    QCborMap frame;
    QString error;
    TDataPacket rows;
    bool hasRows = false;
    if (reader.Next(frame, error, &rows, &hasRows) != TFrameReader::Status::Frame || !hasRows) {
        fprintf(stderr, "the rows frame was not decoded: %s\n", qPrintable(error));
        std::exit(1);
    }
    return rows;
}

TClientDataSet& SchemeRows()
{
    static std::unique_ptr<TClientDataSet> ds;
    if (!ds) {
        ds = std::make_unique<TClientDataSet>(QStringLiteral("dspSchema"), nullptr);
        ds->LoadPacket(ReceivedPacket());
    }
    return *ds;
}

// The loader's pass over one packet: the slots reserved for the announced rows, then one
// object per row, created in the next slot and loaded from the row.
void LoadRows(TClientDataSet& ds, TBenchArr& arr)
{
    arr.SetLength(ds.RecordCount());
    arr.SetCapacity(0);
    for (ds.First(); !ds.Eof(); ds.Next())
        LoadRow(*arr.Add(arr.Capacity()), ds);
}

// The heap and the large blocks, from which the objects' pool cuts its chunks.
size_t MemoryInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + LargeBytesMapped();
}

// Runs first: the objects' pools keep their blocks for the next load, so only a process
// that has loaded nothing yet shows what a load costs.
// Memory of a loaded array (objects with their vertices, the blocks of vertex lists too long
// to lie inside an object, the slots, the id index that the sort after a load builds), and
// the same less the vertices' own bytes (8 a vertex).
void BM_BytesPerObject(benchmark::State& state)
{
    TClientDataSet& ds = SchemeRows();
    double total = 0;
    double vertices = 0;
    for (auto _ : state) {
        vertices = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            vertices += 8.0 * ds.FieldByName(QStringLiteral("XYCount"))->AsInteger();
        malloc_trim(0);
        const size_t before = MemoryInUse();
        TBenchArr arr;
        LoadRows(ds, arr);
        arr.Sort();
        total = double(MemoryInUse() - before);
        arr.Clear();
    }
    state.counters["objects"] = kRows;
    state.counters["sizeof TPipe"] = sizeof(TPipe);
    state.counters["vertex B/obj"] = vertices / kRows;
    state.counters["total B/obj"] = total / kRows;
    state.counters["beyond vertices B/obj"] = (total - vertices) / kRows;
}
BENCHMARK(BM_BytesPerObject)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LoadSchemeRows(benchmark::State& state)
{
    TClientDataSet& ds = SchemeRows();
    TBenchArr arr;
    for (auto _ : state) {
        state.PauseTiming();
        arr.Clear();
        state.ResumeTiming();
        LoadRows(ds, arr);
        benchmark::DoNotOptimize(arr.GetObj(arr.Length() - 1));
    }
    if (arr.Length() != kRows || arr.GetObj(kRows - 1)->PixCount() != VertexCount(kRows - 1))
        state.SkipWithError("the rows were not all loaded");
    state.counters["rows"] = kRows;
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadSchemeRows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
