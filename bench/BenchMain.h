#pragma once
// The start of a bench program: the stand-in server built beside the benches unless
// VD_DEVSERVER names another, windows offscreen unless a platform is named, the application
// object, and the benchmarks the command line picks. done frees what the benchmarks kept,
// while the application object still stands.

#include "platform/core/CLibraryNumbers.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

// A smoke run (VD_BENCH_SMOKE=1, as CTest's bench-smoke cases run every bench): each bench once
// at a small size, to show that it runs to its end and prints figures; the figures of such a run
// are no measure of anything.
inline bool BenchSmoke()
{
    return qEnvironmentVariableIntValue("VD_BENCH_SMOKE") > 0;
}

// A size of a bench: full, or small in a smoke run.
inline int BenchSize(int full, int small)
{
    return BenchSmoke() ? std::min(full, small) : full;
}

// Runs a step of a bench as the program runs a command, under its error boundary: an error that
// leaves it (the server lost, or silent past the wait for its answer) ends the benchmark with
// its message, reported as the benchmark's error, and the bench program goes on to the next.
// False when the step failed.
inline bool BenchStep(benchmark::State& state, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

inline void UseBuiltDevServer()
{
    if (qEnvironmentVariableIsEmpty("VD_DEVSERVER"))
        qputenv("VD_DEVSERVER", VD_DEVSERVER_PATH);
}

template <class TApp> int RunBenches(int argc, char** argv, const std::function<void()>& done = {})
{
    UseBuiltDevServer();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApp app(argc, argv);
    KeepCLibraryNumbersPlain();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (done)
        done();
    benchmark::Shutdown();
    return 0;
}
