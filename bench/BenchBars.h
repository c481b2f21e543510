#pragma once
// Google Benchmark programs: the usual console table, then each benchmark's
// figure against its bar (see BenchReport.h).
#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kl::bench {

// Runs the registered benchmarks with the usual console table, then prints
// each benchmark's time per iteration (in the unit it was registered with)
// against its bar: `bars` maps a benchmark function's name to the figure's
// name and bar.
struct Bar {
    std::string figure;
    double bar;
};

class BarReporter : public benchmark::ConsoleReporter {
public:
    // Without colours, so that the figures' lines start with their names.
    BarReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

inline int runWithBars(int argc, char** argv, const std::map<std::string, Bar>& bars)
{
    benchmark::Initialize(&argc, argv);
    BarReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Figures figures;
    for (const auto& [name, time] : reporter.times) {
        // "BM_Name/iterations:3" is the run of BM_Name.
        const auto b = bars.find(name.substr(0, name.find('/')));
        if (b != bars.end())
            figures.add(b->second.figure, time, b->second.bar);
    }
    return figures.exitCode();
}
} // namespace kl::bench
