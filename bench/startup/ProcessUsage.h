#pragma once

#include <map>
#include <optional>
#include <vector>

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

// The process and every descendant of it (read from /proc), root first.
std::vector<pid_t> tree(pid_t root);

// CPU seconds per process of a tree (its threads', living or ended, and its
// reaped children's; clock-tick precision).
using TreeTimes = std::map<pid_t, double>;
TreeTimes treeTimes(pid_t root);
// What the tree used between two readings: processes that started in between
// count from zero, and ones that ended count through their reaper.
double treeCpuSecondsBetween(const TreeTimes &before, const TreeTimes &after);

// The memory of every process of the tree added up (RSS counts pages shared
// between them once per process; PSS divides them).
Memory treeMemory(pid_t root);

} // namespace ProcessUsage
