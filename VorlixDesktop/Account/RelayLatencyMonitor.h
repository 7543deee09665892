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
    // Milliseconds, or undefined when unknown.
    Q_PROPERTY(QVariant latencyMs READ latencyMsValue NOTIFY latencyMsChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
public:
    static constexpr int publishThresholdMs = 25;

    explicit RelayLatencyMonitor(QObject *parent = nullptr);

    std::optional<int> latencyMs() const { return m_latencyMs; }
    QVariant latencyMsValue() const { return m_latencyMs ? QVariant(*m_latencyMs) : QVariant(); }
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
