// What a child that prints without end, or a relay that sends a large reply,
// costs the app's own process: each bounded path runs for a stretch while a
// probe posts an event to the GUI thread every 10 ms and samples the resident
// memory, beside the same stretch with the process idle:
// - the storage scan with a tool printing progress lines without end;
// - the storage scan with a tool printing one line without end (it is ended
//   at its cap);
// - the update installer with a tool printing progress lines without end;
// - the device approvals' pending poll answered with a 12 MB reply.
// Each prints "bounded NAME rss_growth_mib X worst_stall_ms Y" (goal: no stall
// over 50 ms; for a tool printing without end, the memory grows less than
// 20 MiB; a 12 MB reply is held while it is read) and the program exits 1
// when a goal is missed. VORLIX_BENCH_SECONDS (30) sets the stretch.

#include "support/GuiStallProbe.h"

#include <Maintenance/StorageManager.h>
#include <Maintenance/UpdateInstaller.h>
#include <Platform/ProcessRunner.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <relay/RelayDevicePeer.h>
#include <relay/RelayPeerThread.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kGoalGrowthMiB = 20;
constexpr qint64 kGoalStallMs = 50;

int stretchSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("VORLIX_BENCH_SECONDS");
    return seconds > 0 ? seconds : 30;
}

// Runs the event loop until `done` holds or the time is up.
void runUntil(const std::function<bool()> &done, int seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < qint64(seconds) * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

bool installTool(const QByteArray &script)
{
    const QString folder = qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/bin");
    QDir().mkpath(folder);
    QFile tool(folder + QStringLiteral("/vorlix"));
    if (!tool.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    tool.write("#!/bin/sh\n" + script + "\n");
    tool.close();
    return tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct Line {
    const char *name;
    double growthMiB;
    qint64 stallMs;
    bool memoryGoal;
};

Line measure(const char *name, const std::function<void(int seconds)> &work, int seconds, bool memoryGoal = true)
{
    GuiStallProbe probe;
    work(seconds);
    probe.finish();
    const Line line{name, double(probe.rssGrowthBytes()) / (1024 * 1024), probe.worstDelayMs(), memoryGoal};
    std::printf("bounded %s rss_growth_mib %.1f worst_stall_ms %lld\n", line.name, line.growthMiB,
                static_cast<long long>(line.stallMs));
    std::fflush(stdout);
    return line;
}

void idle(int seconds)
{
    runUntil([] { return false; }, seconds);
}

void scan(ProcessRunner &runner, const QByteArray &script, int seconds)
{
    if (!installTool(script))
        return;
    StorageManager::Options options;
    options.scanLimit = std::chrono::seconds(seconds);
    options.outputCap = qsizetype(64) * 1024 * 1024 * 1024;  // the time limit ends it
    StorageManager manager(runner, options, nullptr);
    manager.startScan();
    runUntil([&] { return !manager.loadState().isLoading(); }, seconds + 30);
}

void update(ProcessRunner &runner, int seconds)
{
    if (!installTool(R"(exec yes 'Downloading Vorlix Desktop [3 of 9] (42%)')"))
        return;
    UpdateInstaller installer(runner, nullptr);
    installer.setLimits({double(seconds), double(seconds), 250});
    installer.install(true);
    runUntil([&] { return installer.kind() != UpdateInstaller::Kind::Installing; }, seconds + 30);
}

// The relay peer serves on a thread of its own and the reply is made before
// the stretch: what is measured is the client's work.
struct PendingPoll {
    RelayPeerThread relay;
    bool ready = false;

    PendingPoll()
    {
        relay.peer().on("GET", "/api/devices/pending",
                        RelayPeerReply::jsonText(200, RelayDevicePeer::pendingReplyOfSize(12 * 1024 * 1024, nullptr)));
        ready = relay.start();
    }

    void run()
    {
        if (!ready)
            return;
        const RelayClient client(relay.baseUrl(), RelayClient::Credential::withToken(QStringLiteral("tok")), nullptr,
                                 std::make_shared<InMemoryRelayUserTokenStore>(),
                                 std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("device-1")));
        bool done = false;
        [](RelayClient c, bool *finished) -> QCoro::Task<> {
            try {
                auto fetching = c.fetchPendingDeviceApprovals();
                co_await fetching;
            } catch (...) {
            }
            *finished = true;
        }(client, &done);
        runUntil([&] { return done; }, 120);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // A home of its own, set before anything reads the environment.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/vorlix-bench-bounded-XXXXXX"));
    const QString home = root.path() + QStringLiteral("/home");
    for (const char *folder : {"", "/.config", "/.local/share", "/.local/state", "/.cache", "/.vorlix"})
        QDir().mkpath(home + QString::fromLatin1(folder));
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("VORLIX_HOME", (home + QStringLiteral("/.vorlix")).toUtf8());
    qputenv("VORLIX_TEST_HOST", "1");
    QCoreApplication app(argc, argv);

    const int seconds = stretchSeconds();
    SystemProcessRunner runner;
    QList<Line> lines;
    lines << measure("idle", idle, seconds);
    lines << measure("storage_scan_lines", [&](int s) {
        scan(runner, R"(exec yes '{"event":"category","name":"logs","bytes":4096}')", s);
    }, seconds);
    lines << measure("storage_scan_one_line", [&](int s) { scan(runner, "exec tr '\\000' x < /dev/zero", s); },
                     seconds);
    lines << measure("update_install_lines", [&](int s) { update(runner, s); }, seconds);
    PendingPoll poll;
    lines << measure("relay_pending_poll_12mb", [&](int) { poll.run(); }, seconds, false);

    int status = 0;
    for (const Line &line : lines) {
        if ((line.memoryGoal && line.growthMiB >= kGoalGrowthMiB) || line.stallMs > kGoalStallMs) {
            std::fprintf(stderr, "goal missed: %s\n", line.name);
            status = 1;
        }
    }
    return status;
}
