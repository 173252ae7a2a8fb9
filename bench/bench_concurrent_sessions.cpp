// Two sessions on the stand-in server over loopback: while one reads a packet of
// a generated town's scheme rows (LoadSchem, answered on a thread of its own),
// the other makes a small call. Per iteration: how long the small call took and
// how long the packet took, both from the moment the packet was asked for. A
// small call that waits for the packet would take as long as the packet. The
// town's size comes from VD_BENCH_TOWN (elements, 50000 unless set). Printed,
// not asserted.

#include "BenchMain.h"
#include "DevServer.h"

#include "platform/remote/RemoteValue.h"
#include "platform/remote/SocketConnection.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kModel = 1; // the generated town

TDevServer* gServer = nullptr;
std::unique_ptr<TSocketConnection> gLoader;
std::unique_ptr<TSocketConnection> gOther;

void Setup()
{
    if (gServer)
        return;
    const int town = qEnvironmentVariableIntValue("VD_BENCH_TOWN") > 0 ? qEnvironmentVariableIntValue("VD_BENCH_TOWN")
                                                                       : BenchSize(50000, 2000);
    gServer = new TDevServer(TDevServer::TOptions {5000, {QStringLiteral("--generate-town"), QString::number(town)}});
    if (!gServer->Started()) {
        fprintf(stderr, "devserver did not start: %s\n", qPrintable(gServer->Error()));
        std::exit(1);
    }
    gLoader = gServer->Connect(QStringLiteral("engineer"));
    gOther = gServer->Connect(QStringLiteral("admin"));
    if (TDevServer::Login(*gLoader).Result != 1 || TDevServer::Login(*gOther).Result != 1) {
        fprintf(stderr, "the demo users did not log in\n");
        std::exit(1);
    }
}

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SmallCallDuringAPacket(benchmark::State& state)
{
    Setup();
    double small = 0;
    double packet = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        int model = kModel, size = 15000, last = 0, kontur = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const qint64 id = gLoader->PostCall(
            QStringLiteral("LoadSchem"), {TArg::Ref(model), 0, TArg::Ref(size), TArg::Ref(last), TArg::Ref(kontur), 0});
        gOther->Call(QStringLiteral("IamLive"));
        small += MsSince(t0);
        gLoader->TakeCall(id, QStringLiteral("LoadSchem"));
        rows += gLoader->OpenProvider(QStringLiteral("dspSchema")).Rows.size();
        packet += MsSince(t0);
    }
    const double n = double(state.iterations());
    state.counters["small_call_ms"] = small / n;
    state.counters["packet_ms"] = packet / n;
    state.counters["rows_per_packet"] = double(rows) / n;
}
BENCHMARK(BM_SmallCallDuringAPacket)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(20, 2));

} // namespace

int main(int argc, char** argv)
{
    return RunBenches<QCoreApplication>(argc, argv, [] {
        gLoader.reset();
        gOther.reset();
        delete gServer;
    });
}
