// The built app beside a bare Qt Quick window (bare_quick_window), both started
// in the same run with the same isolated home:
// - start-up: process start to the main window's first frame, and to the tray
//   shown, each as a ratio to the bare window's first frame; the pairs run
//   alternately, with a tray host (trayer) on the display when it is
//   installed (without one the tray figure is not measured);
// - idle: once both have drawn and settled, the CPU time of each one's whole
//   process tree (children and web-engine processes included) over the same
//   stretch, and its memory (RSS and PSS, added up over the tree) at its end;
//   a ratio of CPU times only when the floor used a measurable amount;
// - the child processes the idle app starts per minute, by program (when
//   strace is installed: it watches the app for its own stretch).
// The app runs as an isolated instance against the reference daemon when it is
// built. Needs a display (scripts/bench starts Xvfb when there is none).
// VORLIX_BENCH_SETTLE_SECONDS (10) and VORLIX_BENCH_IDLE_SECONDS (30) set the idle
// measurement.

#include "IsolatedHome.h"
#include "ProcessUsage.h"
#include "WatchedProcess.h"

#include "support/InterleavedPairs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::vector<std::string> kFirstFrame{"STARTUP main window first frame"};
const std::vector<std::string> kTray{"STARTUP tray shown"};
const std::vector<std::string> kBareFirstFrame{"first frame"};
constexpr auto kStartLimit = 60s;

IsolatedHome *g_home = nullptr;
WatchedProcess::Environment g_environment;
bool g_trayHost = false;

// One start: seconds to the first line with one of the markers.
void measureStart(benchmark::State &state, const char *program, const std::vector<std::string> &markers)
{
    for (auto _ : state) {
        WatchedProcess process(program, {}, g_environment);
        const std::optional<double> seconds = process.waitForLine(markers, kStartLimit);
        process.stop();
        if (!seconds) {
            state.SkipWithError((std::string(program) + " never wrote " + markers.front()).c_str());
            break;
        }
        state.SetIterationTime(*seconds);
    }
}

void BM_AppFirstFrame(benchmark::State &state) { measureStart(state, VORLIX_APP, kFirstFrame); }
void BM_AppTrayShown(benchmark::State &state) { measureStart(state, VORLIX_APP, kTray); }
void BM_BareFirstFrame(benchmark::State &state) { measureStart(state, BARE_QUICK_WINDOW, kBareFirstFrame); }

BENCHMARK(BM_AppFirstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppTrayShown)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFirstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int secondsFromEnvironment(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    const int seconds = value ? std::atoi(value) : 0;
    return seconds > 0 ? seconds : fallback;
}

// Both run side by side; each one's whole tree's CPU time over the same
// stretch once both have drawn and settled, then each tree's memory.
int measureIdle()
{
    const int settle = secondsFromEnvironment("VORLIX_BENCH_SETTLE_SECONDS", 10);
    const int idle = secondsFromEnvironment("VORLIX_BENCH_IDLE_SECONDS", 30);
    WatchedProcess app(VORLIX_APP, {}, g_environment);
    WatchedProcess bare(BARE_QUICK_WINDOW, {}, g_environment);
    if (!app.waitForLine(kFirstFrame, kStartLimit) || !bare.waitForLine(kBareFirstFrame, kStartLimit)) {
        std::fprintf(stderr, "idle: a window was not drawn\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const ProcessUsage::TreeTimes appBefore = ProcessUsage::treeTimes(app.pid());
    const ProcessUsage::TreeTimes bareBefore = ProcessUsage::treeTimes(bare.pid());
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    const double appCpu = ProcessUsage::treeCpuSecondsBetween(appBefore, ProcessUsage::treeTimes(app.pid()));
    const double bareCpu = ProcessUsage::treeCpuSecondsBetween(bareBefore, ProcessUsage::treeTimes(bare.pid()));
    const ProcessUsage::Memory appMemory = ProcessUsage::treeMemory(app.pid());
    const ProcessUsage::Memory bareMemory = ProcessUsage::treeMemory(bare.pid());
    const size_t appProcesses = ProcessUsage::tree(app.pid()).size();
    if (appMemory.rssMiB <= 0 || bareMemory.rssMiB <= 0) {
        std::fprintf(stderr, "idle: a process ended early\n");
        return 1;
    }

    const double perMinute = 60.0 / idle * 1000.0;
    std::printf("idle_cpu_ms_per_min app %.0f bare %.0f (whole trees, over %d s)\n", appCpu * perMinute,
                bareCpu * perMinute, idle);
    std::printf("idle_memory_mib app rss %.1f pss %.1f (%zu processes) bare rss %.1f pss %.1f\n", appMemory.rssMiB,
                appMemory.pssMiB, appProcesses, bareMemory.rssMiB, bareMemory.pssMiB);
    // Clock ticks are 10 ms: a floor under two of them is not measured.
    if (bareCpu >= 0.02)
        std::printf("ratio idle_cpu %.2f\n", appCpu / bareCpu);
    else
        std::printf("idle_cpu: the bare window used less than 20 ms; no ratio\n");
    std::printf("ratio idle_rss %.2f\n", appMemory.rssMiB / bareMemory.rssMiB);
    std::printf("ratio idle_pss %.2f\n", appMemory.pssMiB / bareMemory.pssMiB);
    std::fflush(stdout);
    return 0;
}

// The child processes the settled app starts over `seconds`, by program, as
// strace sees the app and its descendants run them.
void countIdleChildren(int seconds)
{
    const char *strace = "/usr/bin/strace";
    if (::access(strace, X_OK) != 0) {
        std::printf("idle_children: strace is not installed; not counted\n");
        return;
    }
    WatchedProcess app(VORLIX_APP, {}, g_environment);
    if (!app.waitForLine(kFirstFrame, kStartLimit))
        return;
    std::this_thread::sleep_for(10s);
    WatchedProcess watch(strace, {"-f", "-qq", "-e", "trace=execve", "-e", "signal=none", "-p", std::to_string(app.pid())},
                         g_environment);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    watch.stop();
    std::map<std::string, int> programs;
    int total = 0;
    for (const std::string &name : {"/vorlix\"", "/tmux\"", "/which\"", "/env\"", "/sh\""}) {
        const int count = watch.countLines(name);
        if (count > 0)
            programs[name.substr(1, name.size() - 2)] = count;
    }
    total = watch.countLines("execve(") - watch.countLines("ENOENT");
    std::printf("idle_children_per_min %.0f (over %d s:", total * 60.0 / seconds, seconds);
    for (const auto &[name, count] : programs)
        std::printf(" %s %d", name.c_str(), count);
    std::printf(")\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "bench_startup needs a display (scripts/bench provides one)\n");
        return 2;
    }
    IsolatedHome home("startup");
    if (!home.valid())
        return 2;
    g_home = &home;
    g_environment = home.environment();
    int status = 0;
    {
#ifdef VORLIX_DAEMON
        std::unique_ptr<WatchedProcess> daemon = home.startDaemon(VORLIX_DAEMON);
#endif
        // A tray host on the display, when there is one to start.
        std::unique_ptr<WatchedProcess> trayHost;
        if (::access("/usr/bin/trayer", X_OK) == 0 && std::getenv("DISPLAY")) {
            trayHost = std::make_unique<WatchedProcess>(
                "/usr/bin/trayer", std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "pixel",
                                                            "--width", "120", "--height", "24"},
                g_environment);
            std::this_thread::sleep_for(1s);
        }
        g_trayHost = trayHost && trayHost->started();
        // Caches (fonts, shaders) are built by the first starts, not measured.
        for (const char *program : {VORLIX_APP, BARE_QUICK_WINDOW}) {
            WatchedProcess warmUp(program, {}, g_environment);
            warmUp.waitForLine(program == std::string(VORLIX_APP) ? kFirstFrame : kBareFirstFrame, kStartLimit);
        }
        std::vector<InterleavedPairs::Pair> pairs{{"startup_first_frame", "BM_AppFirstFrame", "BM_BareFirstFrame"}};
        if (g_trayHost)
            pairs.push_back({"startup_tray_shown", "BM_AppTrayShown", "BM_BareFirstFrame"});
        else
            std::printf("startup_tray_shown: no tray host (trayer) here; not measured\n");
        status = InterleavedPairs::run(argc, argv, pairs);
        status |= measureIdle();
        countIdleChildren(30);
    }
    g_home = nullptr;
    return status;
}
