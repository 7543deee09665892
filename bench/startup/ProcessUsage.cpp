/*
 * Turns the kernel's text files under /proc into CPU times and memory sizes, for one process or
 * for a whole tree. CPU use over a stretch comes from two snapshots: the caller takes a map,
 * waits, takes another and passes both to the matching "Between" function. The tree functions list
 * the processes afresh on each call, so the set may differ between snapshots. A file that cannot
 * be opened yields an empty or zero result, or is skipped, since processes and threads can end
 * during the reading.
 */
#include "ProcessUsage.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace ProcessUsage {

ThreadTimes threadTimes(pid_t pid)
{
    ThreadTimes times;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return times;
    while (dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream file(folder + "/" + entry->d_name + "/schedstat");
        unsigned long long onCpu = 0;
        // A thread that ended after being listed fails this read and gets no entry.
        if (file >> onCpu)
            times[pid_t(std::stol(entry->d_name))] = onCpu;
    }
    ::closedir(dir);
    return times;
}

double cpuSecondsBetween(const ThreadTimes &before, const ThreadTimes &after)
{
    unsigned long long total = 0;
    for (const auto &[tid, onCpu] : after) {
        const auto earlier = before.find(tid);
        const unsigned long long start = earlier == before.end() ? 0 : earlier->second;
        // The values are unsigned, so a smaller later reading, as from a reused thread id, would
        // wrap to a huge number. With 5 s before and 7 s after for one thread, and a new thread at
        // 1 s, the total is 3 s.
        if (onCpu > start)
            total += onCpu - start;
    }
    return double(total) / 1e9;
}

double childCpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(file, text);
    // Fields after the command name, which ends with the last ')'.
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long cutime = 0, cstime = 0;
    // Counting starts at 3 because the first field left after the name is the line's third, the
    // state. Sums of 150 and 50 ticks at 100 ticks a second give 2 s.
    for (int index = 3; fields >> field; ++index) {
        if (index == 16)
            cutime = std::stoull(field);
        else if (index == 17) {
            cstime = std::stoull(field);
            break;
        }
    }
    return double(cutime + cstime) / double(::sysconf(_SC_CLK_TCK));
}

std::optional<Memory> memory(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!file)
        return std::nullopt;
    Memory memory;
    std::string key;
    double kib = 0;
    std::string unit;
    while (file >> key) {
        if (key == "Rss:" || key == "Pss:") {
            file >> kib >> unit;
            (key == "Rss:" ? memory.rssMiB : memory.pssMiB) = kib / 1024.0;
        } else {
            // Drops the rest of a line whose first word is not wanted, so its values are not taken
            // for keys.
            file.ignore(1 << 20, '\n');
        }
    }
    return memory;
}

namespace {

// The fields after the command name (which ends with the last ')'), from the state on.
std::vector<std::string> statFields(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(file, text);
    const size_t end = text.rfind(')');
    std::vector<std::string> fields;
    if (end == std::string::npos)
        return fields;
    std::istringstream stream(text.substr(end + 2));
    std::string field;
    while (stream >> field)
        fields.push_back(field);
    return fields;
}

} // namespace

std::vector<pid_t> tree(pid_t root)
{
    std::map<pid_t, std::vector<pid_t>> children;
    if (DIR *dir = ::opendir("/proc")) {
        while (dirent *entry = ::readdir(dir)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            const pid_t pid = pid_t(std::stol(entry->d_name));
            const std::vector<std::string> fields = statFields(pid);
            // Index 0 is the state and index 1 the parent's pid. A process that ended since the
            // listing has no fields and is left out.
            if (fields.size() > 1)
                children[pid_t(std::stol(fields[1]))].push_back(pid);
        }
        ::closedir(dir);
    }
    // Breadth first over a list that grows as it is walked, hence an index: push_back can
    // invalidate iterators. If 10 has children 11 and 12, and 11 has child 13, the result is 10,
    // 11, 12, 13. The root is listed even when it no longer exists.
    std::vector<pid_t> out{root};
    for (size_t i = 0; i < out.size(); ++i) {
        for (pid_t child : children[out[i]])
            out.push_back(child);
    }
    return out;
}

TreeTimes treeTimes(pid_t root)
{
    TreeTimes times;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (pid_t pid : tree(root)) {
        const std::vector<std::string> fields = statFields(pid);
        // utime, stime, cutime, cstime are fields 14 to 17 of the whole line.
        if (fields.size() < 15)
            continue;
        double ticks = 0;
        // Index 0 holds field 3 of the line, so field 14 is at index 11 and field 17 at index 14.
        for (size_t index = 11; index <= 14; ++index)
            ticks += std::stod(fields[index]);
        times[pid] = ticks / tick;
    }
    return times;
}

double treeCpuSecondsBetween(const TreeTimes &before, const TreeTimes &after)
{
    double total = 0;
    for (const auto &[pid, seconds] : after) {
        const auto earlier = before.find(pid);
        // Clamped for each process, so a lower later reading under the same pid cannot reduce what
        // the others add.
        total += std::max(0.0, seconds - (earlier == before.end() ? 0.0 : earlier->second));
    }
    return total;
}

Memory treeMemory(pid_t root)
{
    Memory total;
    for (pid_t pid : tree(root)) {
        // Processes whose memory file cannot be opened add nothing, so a root that is gone gives
        // zeros.
        if (const std::optional<Memory> one = memory(pid)) {
            total.rssMiB += one->rssMiB;
            total.pssMiB += one->pssMiB;
        }
    }
    return total;
}

} // namespace ProcessUsage
