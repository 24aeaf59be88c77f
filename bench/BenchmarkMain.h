#pragma once

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <type_traits>

class QApplication;

// The main of a benchmark program: the Qt application it needs (a QApplication draws offscreen
// unless QT_QPA_PLATFORM names another platform, such as xcb under X), then every benchmark the
// command line selects.
template <class Application> int runBenchmarks(int argc, char** argv) {
    if constexpr (std::is_same_v<Application, QApplication>)
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
