// The built app, as a user sees it with its Live Terminal shown (the app's
// screenshot mode: no tray, the surface shown for a long delay), each run in a
// home of its own; every figure covers the app's whole process tree (its
// children and web-engine processes included):
// - "Connecting…": a daemon that never answers; CPU time per minute (goal:
//   under 500 ms);
// - a live pane: the reference daemon with one pane printing a line ten times
//   a second, shown; CPU time per minute beside its floor, xterm.js alone in
//   a bare Qt WebEngine window drawing the same lines over the same stretch
//   ("ratio live_pane_cpu_vs_bare_xterm VALUE", goal: at most 1.3), and
//   memory (goal: at most 350 MiB RSS);
// - daemon requests per minute with the pane list and the awaiting scan over
//   one idle pane and over 50, counted by the daemon; ends with
//   "ratio requests_50_vs_1_pane VALUE" (goal: at most 1.5).
// VORLIX_BENCH_SETTLE_SECONDS (15) and VORLIX_BENCH_IDLE_SECONDS (30) set the
// stretches; the request counts run over twice the latter.

#include "IsolatedHome.h"
#include "ProcessUsage.h"
#include "WatchedProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::vector<std::string> kFirstFrame{"STARTUP main window first frame"};
const std::vector<std::string> kBareFirstFrame{"first frame"};

int secondsFromEnvironment(const char *name, int fallback)
{
    const char *value = std::getenv(name);
    const int seconds = value ? std::atoi(value) : 0;
    return seconds > 0 ? seconds : fallback;
}

// The app showing its Live Terminal for longer than any measurement here.
std::unique_ptr<WatchedProcess> startShowingTerminal(IsolatedHome &home)
{
    auto app = std::make_unique<WatchedProcess>(
        VORLIX_APP,
        std::vector<std::string>{"--screenshot", home.path("shot.png"), "--screenshot-show", "terminal-viewer",
                                 "--screenshot-delay", "120000"},
        home.environment());
    if (!app->waitForLine(kFirstFrame, 60s))
        return nullptr;
    return app;
}

struct TreeCost {
    double cpuMsPerMinute = 0;
    ProcessUsage::Memory memory;
    size_t processes = 0;
};

// The app's tree over `seconds`, after `settle`.
TreeCost measure(WatchedProcess &app, int settle, int seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const ProcessUsage::TreeTimes before = ProcessUsage::treeTimes(app.pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    TreeCost cost;
    cost.cpuMsPerMinute =
        ProcessUsage::treeCpuSecondsBetween(before, ProcessUsage::treeTimes(app.pid())) * 60.0 / seconds * 1000.0;
    cost.memory = ProcessUsage::treeMemory(app.pid());
    cost.processes = ProcessUsage::tree(app.pid()).size();
    return cost;
}

int connecting(int settle, int seconds)
{
    IsolatedHome home("connecting");
    // A daemon that runs but never answers: its socket takes connections, no reply comes.
    auto daemon = home.startDaemon(VORLIX_DAEMON);
    if (!daemon) {
        std::fprintf(stderr, "connecting: no daemon\n");
        return 1;
    }
    ::kill(daemon->pid(), SIGSTOP);
    auto app = startShowingTerminal(home);
    if (!app) {
        ::kill(daemon->pid(), SIGCONT);
        std::fprintf(stderr, "connecting: the app did not draw\n");
        return 1;
    }
    const TreeCost cost = measure(*app, settle, seconds);
    app->stop();
    ::kill(daemon->pid(), SIGCONT);
    std::printf("connecting_cpu_ms_per_min %.0f (over %d s; goal < 500)\n", cost.cpuMsPerMinute, seconds);
    std::printf("connecting_memory_mib rss %.1f pss %.1f (%zu processes)\n", cost.memory.rssMiB, cost.memory.pssMiB,
                cost.processes);
    std::fflush(stdout);
    return 0;
}

int livePane(int settle, int seconds)
{
    IsolatedHome home("live");
    auto daemon = home.startDaemon(VORLIX_DAEMON);
    if (!daemon || !home.tmux({"new-session", "-d", "-s", "live", "-x", "120", "-y", "32",
                               "i=0; while :; do i=$((i+1)); echo \"line $i: the quick brown fox jumps over the lazy dog\"; "
                               "sleep 0.1; done"})) {
        std::fprintf(stderr, "live: no daemon or pane\n");
        return 1;
    }
    auto app = startShowingTerminal(home);
    WatchedProcess bare(BARE_XTERM_WINDOW, {}, home.environment());
    if (!app || !bare.waitForLine(kBareFirstFrame, 60s)) {
        std::fprintf(stderr, "live: the app or the bare xterm.js window did not draw\n");
        return 1;
    }
    // Both over the same stretch.
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const ProcessUsage::TreeTimes appBefore = ProcessUsage::treeTimes(app->pid());
    const ProcessUsage::TreeTimes bareBefore = ProcessUsage::treeTimes(bare.pid());
    const TreeCost cost = measure(*app, 0, seconds);
    const double perMinute = 60.0 / seconds * 1000.0;
    const double appCpu = ProcessUsage::treeCpuSecondsBetween(appBefore, ProcessUsage::treeTimes(app->pid()));
    const double bareCpu = ProcessUsage::treeCpuSecondsBetween(bareBefore, ProcessUsage::treeTimes(bare.pid()));
    const ProcessUsage::Memory bareMemory = ProcessUsage::treeMemory(bare.pid());
    std::printf("live_pane_cpu_ms_per_min app %.0f bare_xterm %.0f (over %d s; goal: at most 1.3x the floor)\n",
                appCpu * perMinute, bareCpu * perMinute, seconds);
    std::printf("live_pane_memory_mib rss %.1f pss %.1f (%zu processes; goal <= 350 RSS) bare_xterm rss %.1f\n",
                cost.memory.rssMiB, cost.memory.pssMiB, cost.processes, bareMemory.rssMiB);
    if (bareCpu >= 0.02)
        std::printf("ratio live_pane_cpu_vs_bare_xterm %.2f\n", appCpu / bareCpu);
    else
        std::printf("live_pane: the bare xterm.js window used less than 20 ms; no ratio\n");
    std::fflush(stdout);
    return 0;
}

// Requests a minute the shown Live Terminal makes with `panes` idle shells.
double requestsPerMinute(int panes, int settle, int seconds)
{
    IsolatedHome home("requests");
    auto daemon = home.startDaemon(VORLIX_DAEMON, true);
    if (!daemon)
        return -1;
    for (int i = 0; i < panes; ++i) {
        if (!home.tmux({"new-session", "-d", "-s", "idle" + std::to_string(i), "-x", "100", "-y", "30"}))
            return -1;
    }
    auto app = startShowingTerminal(home);
    if (!app)
        return -1;
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const int before = daemon->countLines("vorlix daemon: request ");
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const int requests = daemon->countLines("vorlix daemon: request ") - before;
    return requests * 60.0 / seconds;
}

} // namespace

int main()
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "bench_appcost needs a display (scripts/bench provides one)\n");
        return 2;
    }
    const int settle = secondsFromEnvironment("VORLIX_BENCH_SETTLE_SECONDS", 15);
    const int seconds = secondsFromEnvironment("VORLIX_BENCH_IDLE_SECONDS", 30);
    int status = connecting(settle, seconds);
    status |= livePane(settle, seconds);
    const double one = requestsPerMinute(1, settle, 2 * seconds);
    const double fifty = requestsPerMinute(50, settle, 2 * seconds);
    if (one <= 0 || fifty < 0) {
        std::fprintf(stderr, "requests: a run failed\n");
        return 1;
    }
    std::printf("requests_per_min one_pane %.0f fifty_panes %.0f\n", one, fifty);
    std::printf("ratio requests_50_vs_1_pane %.2f\n", fifty / one);
    std::fflush(stdout);
    return status;
}
