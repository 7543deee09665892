#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints as the console reporter does and keeps the median of every
// benchmark, so a program can end with its "ratio NAME VALUE" lines.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // "ratio NAME VALUE": the project's median over its floor's.
    void printRatio(const char *name, const char *project, const char *floor) const
    {
        const auto a = medians.find(project);
        const auto b = medians.find(floor);
        if (a != medians.end() && b != medians.end() && b->second > 0)
            std::printf("ratio %s %.2f\n", name, a->second / b->second);
    }

    std::map<std::string, double> medians;
};
