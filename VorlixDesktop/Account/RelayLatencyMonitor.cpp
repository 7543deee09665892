/*
 * Passes latency and health readings on to the panel, each with its own signal, emitted only when
 * the held value changes.
 */
#include "RelayLatencyMonitor.h"

#include <cstdlib>

RelayLatencyMonitor::RelayLatencyMonitor(QObject *parent) : QObject(parent) {}

void RelayLatencyMonitor::apply(std::optional<int> ms, bool error)
{
    // The comparison is with the published value, so slow drift adds up: after 100, readings of
    // 110 and 120 are held back and 125 is published.
    bool publish = false;
    if (ms && m_latencyMs)
        publish = std::abs(qint64(*ms) - qint64(*m_latencyMs)) >= publishThresholdMs;
    else
        publish = ms.has_value() != m_latencyMs.has_value();
    if (publish) {
        m_latencyMs = ms;
        Q_EMIT latencyMsChanged();
    }
    if (error != m_hasError) {
        m_hasError = error;
        Q_EMIT hasErrorChanged();
    }
}

void RelayLatencyMonitor::reset()
{
    if (m_latencyMs) {
        m_latencyMs.reset();
        Q_EMIT latencyMsChanged();
    }
    if (m_hasError) {
        m_hasError = false;
        Q_EMIT hasErrorChanged();
    }
}
