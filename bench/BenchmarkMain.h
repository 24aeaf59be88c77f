#pragma once

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <type_traits>

class QApplication;

// The main of a benchmark program: the Qt application it needs (a QApplication draws, offscreen),
// then every benchmark the command line selects.
template <class Application> int runBenchmarks(int argc, char** argv) {
    if constexpr (std::is_same_v<Application, QApplication>)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
