/*
 * Runs each pair's two benchmarks as separate sessions, one after the other, in every round. A
 * single RecordingReporter serves all sessions: its maps carry the times back to run, which
 * empties them before each pair and makes at most one ratio per round of them. Medians are taken
 * after the last round, so a single disturbed round has little effect.
 */
#include "InterleavedPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace InterleavedPairs {

namespace {

// The console output without colour (a pipe gets plain text), remembering
// each run's time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}

    // Each round starts a new session; the machine's description and the
    // column heading are printed once.
    bool ReportContext(const Context &context) override
    {
        if (!m_printedContext) {
            m_printedContext = true;
            const bool ok = ConsoleReporter::ReportContext(context);
            // The base class sizes the column for the names of this first session alone; the
            // minimum leaves room for longer names in later ones.
            name_field_width_ = std::max<size_t>(name_field_width_, 24);
            return ok;
        }
        return true;
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // A failed run leaves no entry, which is how run learns that the round has no ratio
            // for the pair.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // function_name lacks suffixes such as "/iterations:1", so the key equals the name
                // given in the Pair. Of several runs under one name the last stays.
                last[run.run_name.function_name] = run.GetAdjustedRealTime();
                lastCpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> last;
    std::map<std::string, double> lastCpu;

private:
    bool m_printedContext = false;
};

std::string exactFilter(const std::string &name)
{
    // "BM_A" selects "BM_A" and "BM_A/iterations:1" but not "BM_AB".
    return "^" + name + "(/|$)";
}

} // namespace

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // Sorted 1, 2, 3 gives 2; for 1, 2, 3, 4 middle is 2, and the mean of elements 1 and 2 is 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int run(int argc, char **argv, const std::vector<Pair> &pairs, int rounds, std::map<std::string, double> *medianTimes)
{
    std::vector<char *> arguments;
    for (int i = 0; i < argc; ++i) {
        // Taken out here, so that benchmark::Initialize sees only the other arguments. Zero, a
        // negative number or text without a leading number gives one round.
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            arguments.push_back(argv[i]);
    }
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());

    RecordingReporter reporter;
    std::map<std::string, std::vector<double>> ratios;
    std::map<std::string, std::vector<double>> cpuRatios;
    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < rounds; ++round) {
        for (const Pair &pair : pairs) {
            reporter.last.clear();
            reporter.lastCpu.clear();
            benchmark::RunSpecifiedBenchmarks(&reporter, exactFilter(pair.project));
            benchmark::RunSpecifiedBenchmarks(&reporter, exactFilter(pair.floor));
            // Times are kept even when the other half of the pair failed. A benchmark named in two
            // pairs adds two values per round.
            for (const auto &[name, time] : reporter.last)
                times[name].push_back(time);
            const auto project = reporter.last.find(pair.project);
            const auto floor = reporter.last.find(pair.floor);
            // A round counts only when both halves ran; the pair's other rounds still stand.
            if (project != reporter.last.end() && floor != reporter.last.end() && floor->second > 0)
                ratios[pair.ratioName].push_back(project->second / floor->second);
            const auto projectCpu = reporter.lastCpu.find(pair.project);
            const auto floorCpu = reporter.lastCpu.find(pair.floor);
            if (pair.cpuRatio && projectCpu != reporter.lastCpu.end() && floorCpu != reporter.lastCpu.end()
                && floorCpu->second > 0)
                cpuRatios[pair.ratioName].push_back(projectCpu->second / floorCpu->second);
        }
    }
    benchmark::Shutdown();
    if (medianTimes) {
        for (const auto &[name, values] : times)
            (*medianTimes)[name] = median(values);
    }

    // The reporter writes through std::cout and the ratios go through printf, so flushing here
    // keeps the ratio lines after the runs.
    std::cout.flush();
    int status = 0;
    for (const Pair &pair : pairs) {
        const auto found = ratios.find(pair.ratioName);
        // Reached only when no round gave a ratio. The remaining pairs are still printed, but the
        // program's status becomes 1.
        if (found == ratios.end()) {
            std::fprintf(stderr, "no ratio for %s: a run failed\n", pair.ratioName.c_str());
            status = 1;
            continue;
        }
        std::printf("ratio %s %.2f\n", pair.ratioName.c_str(), median(found->second));
        // A missing CPU ratio is no failure: pairs that did not ask for one have no entry.
        const auto cpu = cpuRatios.find(pair.ratioName);
        if (cpu != cpuRatios.end())
            std::printf("ratio %s_cpu %.2f\n", pair.ratioName.c_str(), median(cpu->second));
    }
    std::fflush(stdout);
    return status;
}

} // namespace InterleavedPairs
