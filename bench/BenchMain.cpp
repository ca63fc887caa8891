// The benchmarks' main: a headless QApplication (the grid and the windows
// need one), modal windows that do not block, then Google Benchmark.
#include "widgets/Application.h"
#include "widgets/WindowRegistry.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    shelvar::Application app(argc, argv);
    shelvar::WindowRegistry::setBlocking(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
