// The wire codec alone: encoding and decoding a data packet of scheme-like
// rows, in rows per second, and loading it into a client data set.

#include "BenchMain.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/DataPacket.h"
#include "platform/remote/Frame.h"

#include <benchmark/benchmark.h>

namespace {
// Builds the rows i = 1 to n in memory; the content depends only on n, so the benchmarks with the
// same argument work on equal data.
TDataPacket Rows(int n)
{
    TDataPacket p;
    // The values of a row are matched to these fields by position, so a field added or moved here
    // needs the same change in the row appended below.
    p.Fields = {{QStringLiteral("Id"), TValueType::Int32, 0, true},
        {QStringLiteral("Tip"), TValueType::Int32, 0, false}, {QStringLiteral("X"), TValueType::Single, 0, false},
        {QStringLiteral("Y"), TValueType::Single, 0, false},
        {QStringLiteral("Caption"), TValueType::WideString, 50, false},
        {QStringLiteral("Pix"), TValueType::Bytes, 0, false}};
    const QByteArray blob(64, '\x01');
    // The division for Y is done on integers before the cast: row 1500 gets X = 500 and Y = 1, not
    // 1.5.
    for (int i = 1; i <= n; ++i)
        p.Rows.append(
            {i, 2, static_cast<float>(i % 1000), static_cast<float>(i / 1000), QStringLiteral("Уч-%1").arg(i), blob});
    return p;
}

QByteArray RowsFrame(int n)
{
    return EncodeRowsFrame(1, QStringLiteral("dspSchema"), Rows(n));
}

void BM_EncodeRows(benchmark::State& state)
{
    // Built before the loop, so that the time covers the encoding alone.
    const TDataPacket p = Rows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(EncodeRowsFrame(1, QStringLiteral("dspSchema"), p).size());
    }
    // Rows of all rounds together, which kIsRate divides by the time: 10 rounds of 100000 rows in
    // 2 s give 500000.
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeRows)->Arg(BenchSize(100000, 500))->Unit(benchmark::kMillisecond);

void BM_DecodeRows(benchmark::State& state)
{
    const QByteArray frame = RowsFrame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new reader each round, so no bytes or state carry over from the previous frame; its
        // setup and the Append are timed too.
        TFrameReader r;
        r.Append(frame);
        QCborMap f;
        QString err;
        TDataPacket p;
        bool hasRows = false;
        r.Next(f, err, &p, &hasRows);
        benchmark::DoNotOptimize(p.Rows.size());
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeRows)->Arg(BenchSize(100000, 500))->Unit(benchmark::kMillisecond);

void BM_LoadIntoDataSet(benchmark::State& state)
{
    const TDataPacket p = Rows(static_cast<int>(state.range(0)));
    // One data set serves all rounds, so from the second round on the packet is loaded into a set
    // that was loaded before.
    TClientDataSet ds(QStringLiteral("dspSchema"), nullptr);
    for (auto _ : state) {
        ds.LoadPacket(p);
        benchmark::DoNotOptimize(ds.RecordCount());
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadIntoDataSet)->Arg(BenchSize(100000, 500))->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
