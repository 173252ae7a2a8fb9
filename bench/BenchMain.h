#pragma once
// The start of a bench program: the stand-in server built beside the benches unless
// VD_DEVSERVER names another, windows offscreen unless a platform is named, the application
// object, and the benchmarks the command line picks. done frees what the benchmarks kept,
// while the application object still stands.

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <functional>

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (done)
        done();
    benchmark::Shutdown();
    return 0;
}
