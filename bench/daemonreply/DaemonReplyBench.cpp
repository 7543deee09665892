// A daemon reply of 30 MB (under the 32 MiB line cap) through the
// control-plane client into a record, as the app's GUI thread makes its
// requests (a conversation's history: entries of an id, a kind and text): a probe
// posts an event to the calling thread every 10 ms and notes how late each is
// served while the request runs, beside a reply of ten entries and the same
// thread idle for as long. A peer thread serves the replies over a Unix
// socket; they are made before the measurement, so what is measured is the
// client's work. Prints "stall_ms_daemon_reply_<size> N" per case (goal for
// 30 MB: 100 ms) and "ms_daemon_reply_<size> N", the request's wall time;
// then the same for one event of 30 MB on the pane watch stream (a snapshot
// of panes with long topic previews), "stall_ms_watch_event_30mb N" and
// "ms_watch_event_30mb N", until the event has reached its consumer;
// exits 1 when a goal is missed.

#include "support/GuiStallProbe.h"
#include "support/LinePeer.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/RecordJson.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr qint64 kGoalStallMs = 100;

// A reply's data: entries of an id, a kind and a text of 2,000 characters.
std::string entries(size_t count)
{
    std::string out = "{\"entries\":[";
    const std::string text(2000, 'a');
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += "{\"id\":\"entry-" + std::to_string(i) + "\",\"kind\":\"line\",\"text\":\"" + text + "\"}";
    }
    out += "]}";
    return out;
}

// A watch event: a snapshot of panes, each with a topic preview of 2,000 characters.
std::string snapshot(size_t count)
{
    std::string out = "{\"type\":\"snapshot\",\"panes\":[";
    const std::string preview(2000, 'p');
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const std::string id = "%" + std::to_string(i);
        out += "{\"paneId\":\"" + id + "\",\"label\":\"pane " + std::to_string(i)
            + "\",\"registeredAt\":1,\"sessionName\":\"s\",\"windowIndex\":0,\"windowId\":\"@1\","
              "\"windowName\":\"w\",\"paneIndex\":0,\"paneTitle\":\"t\",\"cwdBasename\":\"c\",\"zav\":\"claude\","
              "\"topicPreview\":\""
            + preview + "\",\"paneWidth\":80}";
    }
    out += "]}";
    return out;
}

// The reply to a request line under the request's id: for "watch" one event
// line, else the data its command names ("large" or "small").
std::string answer(const std::string &line, const std::string &large, const std::string &small,
                   const std::string &event)
{
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    const std::string id = request.is_object() ? request.value("id", std::string()) : std::string();
    const std::string zav = request.is_object() ? request.value("zav", std::string()) : std::string();
    if (zav == "watch")
        return "{\"id\":\"" + id + "\",\"ok\":true,\"event\":" + event + "}\n";
    return "{\"id\":\"" + id + "\",\"ok\":true,\"data\":" + (zav == "large" ? large : small) + "}\n";
}

// The record the app reads such a reply into.
struct Entry {
    QString id;
    QString kind;
    QString text;

    static std::optional<Entry> read(JsonReader &reader)
    {
        Entry entry{reader.requiredString("id"), reader.requiredString("kind"), reader.requiredString("text")};
        return reader.ok() ? std::optional<Entry>(std::move(entry)) : std::nullopt;
    }
};

struct Entries {
    std::vector<Entry> entries;

    static std::optional<Entries> read(JsonReader &reader)
    {
        auto entries = RecordJson::requiredList<Entry>(reader, "entries");
        return entries && reader.ok() ? std::optional<Entries>(Entries{std::move(*entries)}) : std::nullopt;
    }
};

// One request, awaited in the event loop; the number of entries it brought.
size_t request(ControlPlaneClient &client, const QString &zav)
{
    QEventLoop loop;
    size_t count = 0;
    bool done = false;
    [](ControlPlaneClient &c, QString command, size_t &out, bool &finished, QEventLoop &waiting) -> QCoro::Task<> {
        try {
            auto requesting = c.request<Entries>(command);
            const Entries reply = co_await std::move(requesting);
            out = reply.entries.size();
        } catch (...) { }
        finished = true;
        waiting.quit();
    }(client, zav, count, done, loop);
    if (!done)
        loop.exec();
    return count;
}

// The first event of a pane watch, awaited in the event loop; the number of
// panes it brought. The stream is dropped then (its cancel line sent).
size_t firstWatchEvent(ControlPlaneClient &client)
{
    QEventLoop loop;
    size_t count = 0;
    bool done = false;
    [](ControlPlaneClient &c, size_t &out, bool &finished, QEventLoop &waiting) -> QCoro::Task<> {
        try {
            EventStream<WatchEvent> watch = c.watch();
            const std::optional<WatchEvent> event = co_await watch.next();
            out = event ? event->panes().size() : 0;
        } catch (...) { }
        finished = true;
        waiting.quit();
    }(client, count, done, loop);
    if (!done)
        loop.exec();
    return count;
}

struct Measured {
    qint64 stallMs = 0;
    qint64 wallMs = 0;
    size_t entries = 0;
};

Measured measure(const std::function<size_t()> &work)
{
    QElapsedTimer clock;
    GuiStallProbe probe;
    clock.start();
    const size_t count = work();
    const qint64 wall = clock.elapsed();
    probe.finish();
    return {probe.worstDelayMs(), wall, count};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vorlix-bench-reply-XXXXXX"));
    const QString socketPath = dir.path() + QStringLiteral("/control.sock");
    // About 30 MB: entries of about 2,050 bytes.
    const std::string largeData = entries(30 * 1000 * 1000 / 2050);
    const std::string smallData = entries(10);
    // About 30 MB: panes of about 2,250 bytes.
    const std::string largeEvent = snapshot(30 * 1000 * 1000 / 2250);
    const LinePeer peer(socketPath.toStdString(),
                        [&](const std::string &line) { return answer(line, largeData, smallData, largeEvent); });
    ControlPlaneClient client(socketPath, std::nullopt, 60.0);

    Measured large;
    Measured small;
    Measured idle;
    Measured watch;
    // Three rounds; each figure is its worst.
    for (int round = 0; round < 3; ++round) {
        const Measured w = measure([&] { return firstWatchEvent(client); });
        watch = {std::max(watch.stallMs, w.stallMs), std::max(watch.wallMs, w.wallMs), w.entries};
        const Measured l = measure([&] { return request(client, QStringLiteral("large")); });
        const Measured s = measure([&] { return request(client, QStringLiteral("small")); });
        const Measured i = measure([&] {
            QEventLoop loop;
            QTimer::singleShot(int(l.wallMs), &loop, &QEventLoop::quit);
            loop.exec();
            return size_t(0);
        });
        large = {std::max(large.stallMs, l.stallMs), std::max(large.wallMs, l.wallMs), l.entries};
        small = {std::max(small.stallMs, s.stallMs), std::max(small.wallMs, s.wallMs), s.entries};
        idle = {std::max(idle.stallMs, i.stallMs), std::max(idle.wallMs, i.wallMs), 0};
    }
    std::printf("stall_ms_daemon_reply_30mb %lld\n", static_cast<long long>(large.stallMs));
    std::printf("stall_ms_daemon_reply_10 %lld\n", static_cast<long long>(small.stallMs));
    std::printf("stall_ms_idle %lld\n", static_cast<long long>(idle.stallMs));
    std::printf("ms_daemon_reply_30mb %lld\n", static_cast<long long>(large.wallMs));
    std::printf("ms_daemon_reply_10 %lld\n", static_cast<long long>(small.wallMs));
    std::printf("stall_ms_watch_event_30mb %lld\n", static_cast<long long>(watch.stallMs));
    std::printf("ms_watch_event_30mb %lld\n", static_cast<long long>(watch.wallMs));
    if (large.entries == 0 || small.entries != 10 || watch.entries == 0) {
        std::fprintf(stderr, "a reply did not arrive whole (%zu, %zu entries; %zu panes)\n", large.entries,
                     small.entries, watch.entries);
        return 1;
    }
    int missed = 0;
    if (large.stallMs > kGoalStallMs) {
        std::fprintf(stderr, "goal missed: stall_ms_daemon_reply_30mb\n");
        missed = 1;
    }
    if (watch.stallMs > kGoalStallMs) {
        std::fprintf(stderr, "goal missed: stall_ms_watch_event_30mb\n");
        missed = 1;
    }
    return missed;
}
