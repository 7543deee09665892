// The reference tool's `vorlix daemon status`, as the app's poll runs it,
// beside its floor, a bare process start (`true`): each run's CPU time (user
// and system, from the kernel's account of the child) in a home of its own
// with no daemon. Ends with "daemon_status_cpu_ms_per_min VALUE" (at the
// poll's 12 runs a minute) and "ratio daemon_status_vs_bare_exec VALUE".

#include "support/InterleavedPairs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr double kPollsPerMinute = 12;

// Runs `argv` with its output discarded; the CPU seconds it used, or a
// negative value when it did not run or failed.
double childCpuSeconds(char *const argv[])
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void measure(benchmark::State &state, char *const argv[])
{
    for (auto _ : state) {
        const double cpu = childCpuSeconds(argv);
        if (cpu < 0) {
            state.SkipWithError((std::string(argv[0]) + " did not run").c_str());
            break;
        }
        // A run under the clock's tick reads as one tick's worth.
        state.SetIterationTime(cpu > 0 ? cpu : 1e-6);
    }
}

void BM_DaemonStatus(benchmark::State &state)
{
    static char program[] = VORLIX_DAEMON;
    static char daemon[] = "daemon";
    static char status[] = "status";
    char *const argv[] = {program, daemon, status, nullptr};
    measure(state, argv);
}

void BM_BareExec(benchmark::State &state)
{
    static char program[] = "/bin/true";
    char *const argv[] = {program, nullptr};
    measure(state, argv);
}

BENCHMARK(BM_DaemonStatus)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareExec)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A home of its own: the tool log and the status read nothing of the user's.
    char home[] = "/tmp/vorlix-bench-daemontool-XXXXXX";
    if (!::mkdtemp(home)) {
        std::perror("daemontool: home");
        return 1;
    }
    ::setenv("VORLIX_HOME", home, 1);
    std::map<std::string, double> medians;
    const int status =
        InterleavedPairs::run(argc, argv, {{"daemon_status_vs_bare_exec", "BM_DaemonStatus", "BM_BareExec"}}, 7, &medians);
    if (const auto found = medians.find("BM_DaemonStatus"); found != medians.end())
        std::printf("daemon_status_cpu_ms_per_min %.1f (bare exec %.1f)\n", found->second * kPollsPerMinute,
                    medians["BM_BareExec"] * kPollsPerMinute);
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}
