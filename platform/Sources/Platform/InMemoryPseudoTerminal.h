#pragma once

#include "PseudoTerminal.h"

#include <QList>
#include <QSize>

// Test double: records what the view starts, types and resizes; the test
// plays the child's output (`feed`) and its end (`finish`).
class InMemoryPseudoTerminal final : public PseudoTerminal {
    Q_OBJECT
public:
    using PseudoTerminal::PseudoTerminal;

    bool start(const Launch &launch, QString *error) override;
    qint64 processId() const override { return m_running ? m_pid : 0; }
    bool isRunning() const override { return m_running; }
    void write(const QByteArray &bytes) override { m_written += bytes; }
    void resize(int columns, int rows) override { m_sizes.append(QSize(columns, rows)); }
    // Ends the child as a hang-up would, on the next turn of the event loop.
    void terminate() override;

    void feed(const QByteArray &bytes) { Q_EMIT received(bytes); }
    void finish(int exitCode, bool hasExitCode = true);

    void setProcessId(qint64 pid) { m_pid = pid; }
    void failNextStart(const QString &reason) { m_startFailure = reason; }
    const Launch &launch() const { return m_launch; }
    const QByteArray &written() const { return m_written; }
    void clearWritten() { m_written.clear(); }
    const QList<QSize> &sizes() const { return m_sizes; }
    int terminateCount() const { return m_terminateCount; }

private:
    Launch m_launch;
    QByteArray m_written;
    QList<QSize> m_sizes;
    QString m_startFailure;
    qint64 m_pid = 4242;
    bool m_running = false;
    int m_terminateCount = 0;
};
