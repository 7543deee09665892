#pragma once

#include <map>
#include <optional>

#include <sys/types.h>

// What a running process costs, read from /proc.
namespace ProcessUsage {

// Nanoseconds on a CPU per thread (from each thread's schedstat).
using ThreadTimes = std::map<pid_t, unsigned long long>;
ThreadTimes threadTimes(pid_t pid);

// CPU seconds the process's threads used between two readings (threads that
// ended in between are not counted), plus what its reaped children used
// (clock-tick precision).
double cpuSecondsBetween(const ThreadTimes &before, const ThreadTimes &after);
double childCpuSeconds(pid_t pid);

struct Memory {
    double rssMiB = 0;
    double pssMiB = 0;
};
std::optional<Memory> memory(pid_t pid);

} // namespace ProcessUsage
