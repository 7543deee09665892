// The local terminal transport beside its floor: `cat` of a 50 MB file in a
// real tmux pane of the reference daemon, its output received
// - through the attach coordinator and the local transport, up to the
//   coordinator's outputReceived signal (where the terminal view takes it), and
// - by a plain POSIX reader of the same daemon stream (no decoding).
// Each run spawns its own shell, sends "cat FILE" followed by an end line the
// shell computes, and stops once that line arrived; every byte of the file must
// arrive (compared afterwards). The shell stays: tmux drops the output it still
// holds for a control client when the pane's process exits, so a run that
// ended with the shell would measure tmux's discard, not the transport.
// Ends with "ratio terminal_local_throughput VALUE": the transport's bytes per
// second over the plain reader's (at least 0.5 is the target).

#include <LiveTerminal/MacRealTerminalWebViewCoordinator.h>
#include <LiveTerminal/TerminalAttachEnvironment.h>

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include "support/InterleavedPairs.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr qsizetype kFileBytes = 50 * 1024 * 1024;

struct BenchWorld {
    QString home;
    QString socketPath;
    QString tmuxSocket;
    QString file;
    QByteArray expected;  // the file as the terminal shows it (line feeds become CR LF)
    QByteArray begin;     // the file's first line, to find it in the stream
    std::unique_ptr<QProcess> daemon;
    std::unique_ptr<UserDefaults> defaults;
};
BenchWorld *g_world = nullptr;

// Runs the event loop until `done` holds or `timeoutMs` passed.
bool spin(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The coroutine's state lives in its parameters, never in a lambda's captures.
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T> *result, bool *done)
{
    try {
        *result = co_await std::move(task);
    } catch (...) {
    }
    *done = true;
}

template <typename T>
std::optional<T> await(QCoro::Task<T> task)
{
    std::optional<T> result;
    bool done = false;
    auto driver = drive<T>(std::move(task), &result, &done);
    spin([&] { return done; }, 20000);
    return result;
}

QString spawnShell()
{
    ControlPlaneClient client(g_world->socketPath, std::nullopt, 10.0);
    const auto pane = await(client.spawnShell());
    if (!pane)
        return {};
    // Wait for the prompt, so the command is not typed into a starting shell.
    for (int i = 0; i < 100; ++i) {
        const auto capture = await(client.capture(*pane));
        if (capture && !capture->content.trimmed().isEmpty())
            break;
        QThread::msleep(50);
    }
    return *pane;
}

// The shell prints this after the file; the typed command holds only "$((6*7))".
const QByteArray kEndLine = "vorlix-bench-end-42";

QByteArray catCommand()
{
    return QByteArray("cat ") + QFile::encodeName(g_world->file) + "; echo vorlix-bench-end-$((6*7))\r";
}

// True when the end line is among the last bytes appended to `output`.
bool endLineArrived(const QByteArray &output, qsizetype appended)
{
    const qsizetype from = std::max<qsizetype>(0, output.size() - appended - kEndLine.size());
    return output.indexOf(kEndLine, from) >= 0;
}

// True when the received terminal output holds the whole file, byte for byte.
bool holdsTheFile(const QByteArray &output)
{
    const qsizetype at = output.indexOf(g_world->begin);
    return at >= 0 && output.size() - at >= g_world->expected.size()
        && std::memcmp(output.constData() + at, g_world->expected.constData(), size_t(g_world->expected.size())) == 0;
}

void BM_TransportToView(benchmark::State &state)
{
    for (auto _ : state) {
        const QString pane = spawnShell();
        if (pane.isEmpty()) {
            state.SkipWithError("no pane");
            return;
        }
        TerminalAttachEnvironment env = TerminalAttachEnvironment::standard();
        env.controlSocketPath = g_world->socketPath;
        env.defaults = g_world->defaults.get();
        MacRealTerminalWebViewCoordinator::Config config;
        config.paneId = pane;
        config.historyLimit = 0;
        MacRealTerminalWebViewCoordinator coordinator(config, env);
        QByteArray output;
        output.reserve(kFileBytes + kFileBytes / 32);
        bool endSeen = false;
        QObject::connect(&coordinator, &MacRealTerminalWebViewCoordinator::outputReceived,
                         [&output, &endSeen](const QByteArray &bytes) {
                             output.append(bytes);
                             endSeen = endSeen || endLineArrived(output, bytes.size());
                         });
        coordinator.pageDidLoad();
        if (!spin([&] { return coordinator.state().kind() == MacRealTermState::Kind::Ready; }, 20000)) {
            state.SkipWithError("no attach");
            return;
        }
        output.clear();
        endSeen = false;
        const auto start = std::chrono::steady_clock::now();
        coordinator.transport()->sendInput(catCommand());
        const bool ended = spin([&] { return endSeen; }, 600000);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        if (!ended || !holdsTheFile(output)) {
            state.SkipWithError("output lost or changed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_world->expected.size());
}

// One "terminal-attach" stream read with plain POSIX calls until its final line.
void BM_RawSocketFloor(benchmark::State &state)
{
    for (auto _ : state) {
        const QString pane = spawnShell();
        if (pane.isEmpty()) {
            state.SkipWithError("no pane");
            return;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(g_world->socketPath).constData(), sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            ::close(fd);
            state.SkipWithError("connect failed");
            return;
        }
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        const std::string attach = nlohmann::json{{"id", id}, {"zav", "terminal-attach"},
                                                  {"args", {{"paneId", pane.toStdString()}, {"mode", "takeover"},
                                                            {"force", true}, {"open", true}, {"cols", 80}, {"rows", 24},
                                                            {"historyLimit", 0}}}}
                                       .dump() + "\n";
        ssize_t ignored = ::write(fd, attach.data(), attach.size());
        std::string stream;
        stream.reserve(size_t(kFileBytes) * 2);
        QByteArray output;
        output.reserve(kFileBytes + kFileBytes / 32);
        char buffer[1 << 16];
        // The attach is live once the history end has come (its base64 is "Cw==").
        while (stream.find("\"Cw==\"") == std::string::npos) {
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            stream.append(buffer, size_t(n));
        }
        const QByteArray command = QByteArray(1, char(1)) + catCommand();
        const std::string input = nlohmann::json{{"id", "IN"}, {"zav", "terminal-input"},
                                                 {"args", {{"sessionId", "local-" + id},
                                                           {"data", command.toBase64().toStdString()}}}}
                                      .dump() + "\n";
        stream.clear();
        const auto start = std::chrono::steady_clock::now();
        ignored = ::write(fd, input.data(), input.size());
        (void)ignored;
        // Each complete line's frame is taken straight from its "data" text;
        // no JSON parsing, only what finding the end line needs.
        static const std::string dataKey = "\"data\":\"";
        size_t consumed = 0;
        bool endSeen = false;
        while (!endSeen) {
            const ssize_t n = ::read(fd, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            stream.append(buffer, size_t(n));
            for (size_t nl; !endSeen && (nl = stream.find('\n', consumed)) != std::string::npos; consumed = nl + 1) {
                const size_t key = stream.find(dataKey, consumed);
                if (key == std::string::npos || key > nl)
                    continue;
                const size_t from = key + dataKey.size();
                const size_t to = stream.find('"', from);
                const QByteArray frame = QByteArray::fromBase64(
                    QByteArray::fromRawData(stream.data() + from, qsizetype(std::min(to, nl) - from)));
                if (frame.startsWith(char(3))) {
                    output.append(frame.constData() + 1, frame.size() - 1);
                    endSeen = endLineArrived(output, frame.size() - 1);
                }
            }
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        ::close(fd);
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());

        if (!endSeen || !holdsTheFile(output)) {
            state.SkipWithError("output lost or changed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * g_world->expected.size());
}

BENCHMARK(BM_TransportToView)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSocketFloor)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);


// A private home for the daemon and its tmux server, and the file to show.
bool prepare(BenchWorld &world, const QString &root)
{
    world.home = root + QStringLiteral("/home");
    QDir().mkpath(world.home + QStringLiteral("/.vorlix"));
    for (const auto &[name, value] :
         {std::pair{"HOME", world.home}, std::pair{"VORLIX_HOME", world.home + QStringLiteral("/.vorlix")},
          std::pair{"XDG_CONFIG_HOME", world.home + QStringLiteral("/.config")},
          std::pair{"XDG_DATA_HOME", world.home + QStringLiteral("/.local/share")},
          std::pair{"XDG_STATE_HOME", world.home + QStringLiteral("/.local/state")},
          std::pair{"XDG_CACHE_HOME", world.home + QStringLiteral("/.cache")}})
        qputenv(name, QFile::encodeName(value));
    qputenv("VORLIX_TEST_HOST", "1");
    world.socketPath = world.home + QStringLiteral("/.vorlix/daemon/control.sock");
    world.tmuxSocket = world.home + QStringLiteral("/.vorlix/daemon/tmux.sock");
    world.defaults = std::make_unique<UserDefaults>(root + QStringLiteral("/preferences.ini"));

    // Lines of printable text, as a big log or source file would be.
    world.file = root + QStringLiteral("/cat-me.txt");
    QByteArray content;
    content.reserve(kFileBytes);
    const QByteArray marker = "bench-begin-" + QUuid::createUuid().toByteArray(QUuid::Id128) + '\n';
    content.append(marker);
    QRandomGenerator random(7);
    while (content.size() < kFileBytes) {
        QByteArray line(99, Qt::Uninitialized);
        for (char &c : line)
            c = char(' ' + random.bounded(95));
        content.append(line).append('\n');
    }
    QFile out(world.file);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return false;
    out.close();
    world.expected = content.replace("\n", "\r\n");
    world.begin = world.expected.left(marker.size() + 1);

    world.daemon = std::make_unique<QProcess>();
    world.daemon->setProgram(QStringLiteral(VORLIX_DAEMON_BIN));
    world.daemon->setArguments({QStringLiteral("daemon"), QStringLiteral("run")});
    world.daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    world.daemon->setStandardOutputFile(QProcess::nullDevice());
    // The daemon ends with the benchmark, however the benchmark ends.
    world.daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    world.daemon->start();
    return world.daemon->waitForStarted(5000)
        && spin([&] { return QFile::exists(world.socketPath); }, 10000);
}

void finish(BenchWorld &world)
{
    if (world.daemon) {
        world.daemon->terminate();
        if (!world.daemon->waitForFinished(10000))
            world.daemon->kill();
    }
    QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("tmux")),
                      {QStringLiteral("-S"), world.tmuxSocket, QStringLiteral("kill-server")});
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vorlix-bench-XXXXXX"));
    QCoreApplication app(argc, argv);
    BenchWorld world;
    g_world = &world;
    if (!prepare(world, dir.path())) {
        std::fprintf(stderr, "bench: could not start the reference daemon\n");
        finish(world);
        return 1;
    }

    // Throughput over the floor's is the floor's time over the transport's:
    // the pair names the floor's run first. Three rounds, each run a 50 MB file.
    const int status = InterleavedPairs::run(
        argc, argv, {{"terminal_local_throughput", "BM_RawSocketFloor", "BM_TransportToView"}}, 3);
    finish(world);
    return status;
}
