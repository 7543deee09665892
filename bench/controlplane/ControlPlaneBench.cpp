// Control-plane client beside its floors:
// - a unary "ping" through ControlPlaneClient against a local peer, and the
//   same exchange with plain POSIX calls (connect, write a line, read a line, close);
// - decoding a "list-panes" reply of 500 panes into PaneEntry records, and a
//   bare nlohmann::json::parse of the same text.
// Each pair runs alternately; ends with one "ratio NAME VALUE" line per pair,
// and "ratio pane_decode_500_cpu VALUE", the decode's over CPU time.

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/UnaryResponse.h>

#include "support/InterleavedPairs.h"
#include "support/LinePeer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// main() fills this before any benchmark runs. BM_UnaryPing and BM_PosixFloor both connect to it,
// so the client and the plain calls talk to the same peer; the decode pair never uses it and works
// on the text from panesText().
QString g_socketPath;

// Lets plain code wait for a coroutine: a small driver awaits the task, stores its value and ends
// a local event loop.
template <typename T>
T run(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    // The coroutine's state lives in its parameters: a temporary lambda's captures die with it.
    auto driver = [](QCoro::Task<T> awaited, std::optional<T> &out, QEventLoop &waiting) -> QCoro::Task<> {
        // The value is stored before quit(), so it is there by the time exec() returns.
        out = co_await std::move(awaited);
        waiting.quit();
    }(std::move(task), result, loop);
    // A task that finishes without suspending has already called quit(), which does nothing on a
    // loop not yet running; exec() would then wait forever.
    if (!result)
        loop.exec();
    return std::move(*result);
}

void BM_UnaryPing(benchmark::State &state)
{
    // One event loop runs the whole measurement, as in the app.
    ControlPlaneClient client(g_socketPath, QStringLiteral("token"), 10.0);
    // The lambda is a named local because the coroutine reads `client` and `state` through its
    // captures, which must last until run() returns.
    auto loop = [&]() -> QCoro::Task<bool> {
        for (auto _ : state) {
            const PingResult ping = co_await client.ping();
            benchmark::DoNotOptimize(ping.ts);
        }
        // run() keeps its result in a std::optional<T>, so the task needs some value to return.
        co_return true;
    };
    run(loop());
}

void BM_PosixFloor(benchmark::State &state)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the array leaves the last zero from `address{}` in place,
    // so the path stays terminated.
    std::strncpy(address.sun_path, g_socketPath.toLocal8Bit().constData(), sizeof(address.sun_path) - 1);
    const std::string request =
        "{\"args\":{},\"id\":\"0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B\",\"token\":\"token\",\"zav\":\"ping\"}\n";
    for (auto _ : state) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
            state.SkipWithError("connect failed");
            ::close(fd);
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
        ssize_t ignored = ::write(fd, request.data(), request.size());
        (void)ignored;
        const std::string line = LinePeer::readLine(fd);
        ::close(fd);
        benchmark::DoNotOptimize(line.data());
    }
}

std::string panesReply(const std::string &id)
{
    nlohmann::json panes = nlohmann::json::array();
    // Four panes share a window: pane 7 gets window 1 and index 3, and the 500 panes fill windows
    // @0 to @124.
    for (int i = 0; i < 500; ++i) {
        nlohmann::json pane = {
            {"paneId", "%" + std::to_string(i)}, {"label", "agent " + std::to_string(i)}, {"registeredAt", 1765700000.25 + i},
            {"sessionName", "vorlix"}, {"windowIndex", i / 4}, {"windowId", "@" + std::to_string(i / 4)},
            {"windowName", "crew-" + std::to_string(i / 4)}, {"windowKind", "group"}, {"soloWindow", false},
            {"paneIndex", i % 4}, {"paneTitle", "claude"}, {"cwdBasename", "project"}, {"zav", "claude"},
            {"topicPreview", "Refactoring the pane roster and its grouping rules"}, {"paneWidth", 120},
            {"role", "worker"}, {"crewId", "crew-7"}, {"crewProject", "vorlix"}, {"contextPct", 0.42},
            {"model", "claude-opus"}, {"modelLabel", "Opus"}, {"load", "light"}, {"agentKind", "claude"},
            {"assignment", {{"paneId", "%" + std::to_string(i)}, {"task", "Write tests"}, {"state", "active"},
                            {"assignedAt", 1765700100.5}, {"queuePos", 0}}},
            {"crew", {{"crewId", "crew-7"}, {"project", "vorlix"}, {"managerPaneId", "%0"}, {"lifecycle", "active"},
                      {"createdBy", "user"}, {"createdAt", 1765690000.0}}},
            {"paneLabel", {{"paneId", "%" + std::to_string(i)}, {"customName", "Agent"}}},
        };
        panes.push_back(std::move(pane));
    }
    // The doubled braces make "data" an object with the one key "panes".
    return nlohmann::json{{"id", id}, {"ok", true}, {"data", {{"panes", panes}}}}.dump();
}

const std::string &panesText()
{
    // Built on the first call and then shared. Both callers fetch it ahead of their timed loops,
    // so building it is not measured.
    static const std::string text = panesReply("0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B");
    return text;
}

void BM_DecodePanes(benchmark::State &state)
{
    const QByteArray line = QByteArray::fromStdString(panesText());
    // The same id that panesText() writes into the reply.
    const QString id = QStringLiteral("0E6A9C2B-1C1D-4F7B-9E55-6B1D2E3F4A5B");
    for (auto _ : state) {
        // The time covers the envelope, the records and the freeing of both at the end of each
        // pass.
        std::optional<UnaryResponse> response = UnaryResponse::parse(line, id);
        std::vector<PaneEntry> panes = ControlPlaneClient::readPaneList(response->data);
        benchmark::DoNotOptimize(panes.data());
    }
}

void BM_BareParse(benchmark::State &state)
{
    const std::string &text = panesText();
    for (auto _ : state) {
        // The parsed tree is also freed within the pass, as in BM_DecodePanes.
        nlohmann::json json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
}

BENCHMARK(BM_UnaryPing)->MinTime(0.3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PosixFloor)->MinTime(0.3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePanes)->MinTime(0.3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareParse)->MinTime(0.3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    // Has to exist before run() starts an event loop.
    QCoreApplication app(argc, argv);
    // Declared before the peer, so the directory is removed only after the peer is gone.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vorlix-bench-XXXXXX"));
    g_socketPath = dir.path() + QStringLiteral("/control.sock");
    // A ping's reply under the request's id.
    const LinePeer peer(g_socketPath.toStdString(), [](const std::string &line) {
        // The searched text is 6 characters long and a UUID 36. In BM_PosixFloor's request it is
        // found at 11, so the id is taken from 17. A line without an id is answered with an empty
        // one.
        const size_t at = line.find("\"id\":\"");
        const std::string id = at == std::string::npos ? std::string() : line.substr(at + 6, 36);
        return "{\"id\":\"" + id + "\",\"ok\":true,\"data\":{\"alive\":true,\"ts\":1.0}}\n";
    });
    // The benchmark names must match the registered function names.
    return InterleavedPairs::run(argc, argv,
                                 {{"unary_roundtrip", "BM_UnaryPing", "BM_PosixFloor"},
                                  {"pane_decode_500", "BM_DecodePanes", "BM_BareParse", true}});
}
