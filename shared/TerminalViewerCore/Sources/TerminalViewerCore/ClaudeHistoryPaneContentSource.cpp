/*
 * Renders a pane from the first usable batch of the history stream and otherwise asks the fallback
 * source. The capture runs in stages: check the switch, read the stream under a time limit, then
 * decide between the rendered text and the fallback. Errors of the history stage are swallowed,
 * while an error of the last fallback call reaches the caller.
 */
#include "ClaudeHistoryPaneContentSource.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QTimer>

#include <algorithm>

const QString ClaudeHistoryPaneContentSource::pilotDefaultsKey = QStringLiteral("vorlix.claudeHistoryPilotEnabled");

// A missing switch callback is replaced here, so m_enabled can be called unchecked; m_width may
// stay empty and is tested at use.
ClaudeHistoryPaneContentSource::ClaudeHistoryPaneContentSource(std::shared_ptr<ControlPlaneClient> client,
                                                               std::shared_ptr<PaneContentSource> fallback,
                                                               Width width, Enabled enabled)
    : m_client(std::move(client)), m_fallback(std::move(fallback)), m_width(std::move(width)),
      m_enabled(enabled ? std::move(enabled) : Enabled([] { return pilotEnabled(DesktopIsolation::defaults()); }))
{
}

bool ClaudeHistoryPaneContentSource::pilotEnabled(const UserDefaults &defaults)
{
    const QVariant value = defaults.value(pilotDefaultsKey);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Covers a value that arrives as text. The comparison is exact, so "False" or "0" leaves the
    // path on.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("false"))
            return false;
    }
    return true;
}

QString ClaudeHistoryPaneContentSource::flatten(const ClaudeHistoryBatch &batch)
{
    QStringList lines;
    for (const ClaudeHistorySegment &segment : batch.history.segments) {
        for (const ClaudeHistoryEntry &entry : segment.entries)
            lines += entry.lines;
    }
    // Sorting pointers orders the frames without copying their lines or touching the const batch.
    std::vector<const ClaudeHistoryLiveFrame *> frames;
    frames.reserve(batch.liveFrames.size());
    for (const ClaudeHistoryLiveFrame &frame : batch.liveFrames)
        frames.push_back(&frame);
    std::stable_sort(frames.begin(), frames.end(),
                     [](const ClaudeHistoryLiveFrame *a, const ClaudeHistoryLiveFrame *b) { return a->sequence < b->sequence; });
    for (const ClaudeHistoryLiveFrame *frame : frames)
        lines += frame->lines;
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QString> ClaudeHistoryPaneContentSource::captureContent(QString paneId, std::optional<double>)
{
    return captureContent(std::move(paneId));
}

QCoro::Task<QString> ClaudeHistoryPaneContentSource::captureContent(QString paneId)
{
    // Everything the task needs after its first suspension is held here.
    const std::shared_ptr<PaneContentSource> fallback = m_fallback;
    // Asked at each capture, so a changed switch takes effect at the next one.
    if (!m_enabled()) {
        QCoro::Task<QString> capturing = fallback->captureContent(paneId);
        co_return co_await capturing;
    }
    const std::shared_ptr<ControlPlaneClient> client = m_client;
    // Without a width callback the stream is requested at width 1.
    const int64_t width = m_width ? m_width() : 1;

    std::optional<QString> rendered;
    bool disabled = false;
    {
        EventStream<ClaudeHistoryStreamEvent> stream = client->claudeHistoryStream(paneId, width);
        // A daemon that accepts the stream but sends nothing usable in time
        // counts as a failure of the history path.
        CancellationToken expired;
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [expired] { expired.cancel(); });
        // The time-out is in seconds and the timer takes milliseconds: 2.5 becomes 2500. It starts
        // once and is not restarted by events, so it bounds the whole wait, however many unusable
        // events arrive.
        bound.start(int(client->defaultRequestTimeout() * 1000.0));
        try {
            for (;;) {
                QCoro::Task<std::optional<ClaudeHistoryStreamEvent>> reading = stream.next(expired);
                std::optional<ClaudeHistoryStreamEvent> event = co_await reading;
                // The stream ended without a batch; neither flag is set, so the fallback gets a
                // single try.
                if (!event)
                    break;
                if (event->type == QLatin1String("disabled")) {
                    disabled = true;
                    break;
                }
                // Other events, and a "replace" without a batch, are passed over and the loop
                // reads on.
                if (event->type == QLatin1String("replace") && event->batch) {
                    rendered = flatten(*event->batch);
                    break;
                }
            }
        } catch (...) {
            // Any failure of the history path leads to the fallback.
        }
        // Leaving this scope drops the stream: a stream still open is cancelled.
    }
    // Tests for a batch, not for text: an empty batch gives an empty string, which is returned
    // without asking the fallback.
    if (rendered)
        co_return *rendered;
    if (disabled) {
        // A declined history gets two tries of the fallback; only the second one's error counts.
        std::optional<QString> first;
        // The first try's error is dropped here. The second try has to follow outside the handler,
        // because co_await is not allowed inside a catch block.
        try {
            QCoro::Task<QString> capturing = fallback->captureContent(paneId);
            first = co_await capturing;
        } catch (...) {
        }
        if (first)
            co_return *first;
    }
    QCoro::Task<QString> capturing = fallback->captureContent(paneId);
    co_return co_await capturing;
}
