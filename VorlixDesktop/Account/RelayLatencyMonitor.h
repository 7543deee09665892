#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <optional>

// The current relay's latency and health for the status panel. Small changes
// of the latency (under 25 ms from the shown value) are not published.
class RelayLatencyMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the status poller")
    // Milliseconds, while known.
    Q_PROPERTY(bool hasLatency READ hasLatency NOTIFY latencyMsChanged)
    Q_PROPERTY(int latencyMs READ latencyMsValue NOTIFY latencyMsChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
public:
    static constexpr int publishThresholdMs = 25;

    explicit RelayLatencyMonitor(QObject *parent = nullptr);

    std::optional<int> latencyMs() const { return m_latencyMs; }
    bool hasLatency() const { return m_latencyMs.has_value(); }
    int latencyMsValue() const { return m_latencyMs.value_or(0); }
    bool hasError() const { return m_hasError; }

    void apply(std::optional<int> ms, bool error);
    void reset();

Q_SIGNALS:
    void latencyMsChanged();
    void hasErrorChanged();

private:
    std::optional<int> m_latencyMs;
    bool m_hasError = false;
};
