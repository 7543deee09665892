// The built app beside a bare Qt Quick window (bare_quick_window), both started
// in the same run with the same isolated home:
// - start-up: process start to the main window's first frame, and to the tray
//   shown (or, without a tray, its absence noticed), each as a ratio to the bare
//   window's first frame; the pairs run alternately;
// - idle: once both have drawn and settled, the CPU time each uses over the same
//   stretch, and each one's memory (RSS and PSS) at its end.
// The app runs as an isolated instance against the reference daemon when it is
// built. Needs a display (scripts/bench starts Xvfb when there is none).
// VORLIX_BENCH_SETTLE_SECONDS (10) and VORLIX_BENCH_IDLE_SECONDS (30) set the idle
// measurement.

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
const std::vector<std::string> kTray{"STARTUP tray shown", "STARTUP no tray"};
const std::vector<std::string> kBareFirstFrame{"first frame"};
constexpr auto kStartLimit = 60s;

fs::path g_root;
WatchedProcess::Environment g_environment;

void makePrivateFolder(const fs::path &folder)
{
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
}

// The caller's environment with the home, XDG folders and the app's state in
// a temporary folder: the bench never touches the user's own.
WatchedProcess::Environment isolatedEnvironment(const fs::path &root)
{
    WatchedProcess::Environment environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    const fs::path home = root / "home";
    for (const fs::path &folder : {home, home / ".config", home / ".local/share", home / ".local/state",
                                   home / ".cache", root / "runtime", root / "state"})
        makePrivateFolder(folder);
    environment["HOME"] = home;
    environment["XDG_CONFIG_HOME"] = home / ".config";
    environment["XDG_DATA_HOME"] = home / ".local/share";
    environment["XDG_STATE_HOME"] = home / ".local/state";
    environment["XDG_CACHE_HOME"] = home / ".cache";
    environment["XDG_RUNTIME_DIR"] = root / "runtime";
    environment["VORLIX_HOME"] = home / ".vorlix";
    environment["VORLIX_DESKTOP_ISOLATED"] = "1";
    environment["VORLIX_DESKTOP_STATE_DIR"] = root / "state";
    if (::getuid() == 0)
        environment["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
    for (const char *name : {"VORLIX_DESKTOP_BUILD_SMOKE", "DAEMON_TOKEN", "CONTROL_TOKEN", "TMUX", "TMUX_PANE"})
        environment.erase(name);
    return environment;
}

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

// Both run side by side; each one's CPU time over the same stretch once both
// have drawn and settled, then each one's memory.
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
    const ProcessUsage::ThreadTimes appBefore = ProcessUsage::threadTimes(app.pid());
    const ProcessUsage::ThreadTimes bareBefore = ProcessUsage::threadTimes(bare.pid());
    const double appChildrenBefore = ProcessUsage::childCpuSeconds(app.pid());
    std::this_thread::sleep_for(std::chrono::seconds(idle));
    const double appCpu = ProcessUsage::cpuSecondsBetween(appBefore, ProcessUsage::threadTimes(app.pid()))
        + (ProcessUsage::childCpuSeconds(app.pid()) - appChildrenBefore);
    const double bareCpu = ProcessUsage::cpuSecondsBetween(bareBefore, ProcessUsage::threadTimes(bare.pid()));
    const std::optional<ProcessUsage::Memory> appMemory = ProcessUsage::memory(app.pid());
    const std::optional<ProcessUsage::Memory> bareMemory = ProcessUsage::memory(bare.pid());
    if (!appMemory || !bareMemory) {
        std::fprintf(stderr, "idle: a process ended early\n");
        return 1;
    }

    const double perMinute = 60.0 / idle * 1000.0;
    std::printf("idle_cpu_ms_per_min app %.1f bare %.1f (over %d s)\n", appCpu * perMinute, bareCpu * perMinute, idle);
    std::printf("memory_mib app rss %.1f pss %.1f bare rss %.1f pss %.1f\n", appMemory->rssMiB, appMemory->pssMiB,
                bareMemory->rssMiB, bareMemory->pssMiB);
    // A bare window may use no measurable time at all: it counts as at least
    // 1 ms a minute.
    std::printf("ratio idle_cpu %.2f\n", appCpu * perMinute / std::max(bareCpu * perMinute, 1.0));
    std::printf("ratio idle_rss %.2f\n", appMemory->rssMiB / bareMemory->rssMiB);
    std::printf("ratio idle_pss %.2f\n", appMemory->pssMiB / bareMemory->pssMiB);
    std::fflush(stdout);
    return 0;
}

// The reference daemon, installed into the isolated home as ./run does.
std::unique_ptr<WatchedProcess> startDaemon()
{
#ifdef VORLIX_DAEMON
    const fs::path home = g_environment["VORLIX_HOME"];
    fs::create_directories(home / "bin");
    ::chmod(home.c_str(), 0700);
    fs::copy_file(VORLIX_DAEMON, home / "bin/vorlix", fs::copy_options::overwrite_existing);
    auto daemon = std::make_unique<WatchedProcess>((home / "bin/vorlix").string(),
                                                   std::vector<std::string>{"daemon", "run"}, g_environment);
    for (int i = 0; i < 100 && !fs::exists(home / "daemon/control.sock"); ++i)
        std::this_thread::sleep_for(100ms);
    return daemon;
#else
    return nullptr;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "bench_startup needs a display (scripts/bench provides one)\n");
        return 2;
    }
    char pattern[] = "/tmp/vorlix-bench-startup-XXXXXX";
    if (const char *made = ::mkdtemp(pattern))
        g_root = made;
    else
        return 2;
    g_environment = isolatedEnvironment(g_root);
    int status = 0;
    {
        std::unique_ptr<WatchedProcess> daemon = startDaemon();
        // Caches (fonts, shaders) are built by the first starts, not measured.
        for (const char *program : {VORLIX_APP, BARE_QUICK_WINDOW}) {
            WatchedProcess warmUp(program, {}, g_environment);
            warmUp.waitForLine(program == std::string(VORLIX_APP) ? kFirstFrame : kBareFirstFrame, kStartLimit);
        }
        status = InterleavedPairs::run(argc, argv,
                                       {{"startup_first_frame", "BM_AppFirstFrame", "BM_BareFirstFrame"},
                                        {"startup_tray_shown", "BM_AppTrayShown", "BM_BareFirstFrame"}});
        status |= measureIdle();
    }
    const fs::path tmuxSocket = g_environment["VORLIX_HOME"] + "/daemon/tmux.sock";
    if (fs::exists(tmuxSocket)) {
        WatchedProcess kill("/usr/bin/tmux", {"-S", tmuxSocket.string(), "kill-server"}, g_environment);
        kill.waitForLine({"\x01"}, 5s);
    }
    std::error_code ignored;
    fs::remove_all(g_root, ignored);
    return status;
}
