#pragma once

#include "PseudoTerminal.h"

#include <memory>

class QSocketNotifier;
class QTimer;

// The Linux pseudo-terminal: forkpty(3), a non-blocking master read through a
// socket notifier, and the child's end seen through a pidfd (or, where the
// kernel has none, the master's hang-up followed by a bounded reap).
// Destroying it kills a child that is still running and reaps it.
class ForkPtyTerminal final : public PseudoTerminal {
    Q_OBJECT
public:
    explicit ForkPtyTerminal(QObject *parent = nullptr);
    ~ForkPtyTerminal() override;

    bool start(const Launch &launch, QString *error) override;
    qint64 processId() const override { return m_pid > 0 ? m_pid : 0; }
    bool isRunning() const override { return m_pid > 0; }
    void write(const QByteArray &bytes) override;
    void resize(int columns, int rows) override;
    void terminate() override;

private:
    void readAvailable();
    void flushPending();
    void childEnded();
    bool reap(bool block, bool report);
    void closeMaster();

    int m_master = -1;
    int m_pidfd = -1;
    qint64 m_pid = 0;
    QByteArray m_pending;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    std::unique_ptr<QSocketNotifier> m_exitNotifier;
    std::unique_ptr<QTimer> m_reapTimer;
    std::unique_ptr<QTimer> m_killTimer;
    int m_reapAttempts = 0;
    bool m_started = false;
};
