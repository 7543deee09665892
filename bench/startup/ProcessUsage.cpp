#include "ProcessUsage.h"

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
            file.ignore(1 << 20, '\n');
        }
    }
    return memory;
}

} // namespace ProcessUsage
