#pragma once

#include <map>
#include <string>
#include <vector>

// Runs benchmark pairs (the project's code and its floor) alternately, one
// run of each per round, so that a change in the machine's load touches both
// alike. Prints every run without colour, then one "ratio NAME VALUE" line per
// pair: the median over the rounds of project time / floor time.
namespace InterleavedPairs {

struct Pair {
    std::string ratioName;
    std::string project;  // benchmark names as registered
    std::string floor;
    // Also prints "ratio NAME_cpu VALUE", the same over CPU time (steadier on
    // a shared machine); for pairs measured on this process's own thread.
    bool cpuRatio = false;
};

// Benchmark's own flags (--benchmark_min_time, …) are taken from argv; the
// rounds default to 7 and may be set with --rounds=N. `medianTimes`, when
// given, receives each benchmark's median time per iteration over the rounds
// (in the benchmark's unit).
int run(int argc, char **argv, const std::vector<Pair> &pairs, int rounds = 7,
        std::map<std::string, double> *medianTimes = nullptr);

// The median of the values (0 for none).
double median(std::vector<double> values);

} // namespace InterleavedPairs
