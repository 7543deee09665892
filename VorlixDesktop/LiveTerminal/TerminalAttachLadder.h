#pragma once

#include "TerminalAttachEnvironment.h"

#include <LiveTerminalCore/LocalAttachUnavailableReason.h>
#include <LiveTerminalCore/TerminalMirrorListener.h>
#include <LiveTerminalCore/TerminalTransportClient.h>

#include <QCoroTask>

#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

// The view an attach ladder attaches for: its attach generation, a listener
// per transport, the open-latency context and where the transport goes.
class TerminalAttachTarget {
public:
    virtual ~TerminalAttachTarget() = default;
    // The attach `generation` is still the view's current one.
    virtual bool isCurrentAttach(int64_t generation) const = 0;
    // The listener of a transport made for `generation`; the view keeps it.
    virtual std::shared_ptr<TerminalMirrorListener> listenerFor(int64_t generation) = 0;
    // The open-latency context of the next attach request; none when the open is not sampled.
    virtual std::optional<QMap<QString, QString>> nextOpenTiming() = 0;
    // The transport that carries the attach from now on (none: no transport),
    // in place of the one before.
    virtual void useTransport(std::shared_ptr<TerminalTransportClient> transport) = 0;
};

// The way one attach of a terminal view reaches its pane. A pane of another
// computer is attached through the relay. A pane of this computer is
// attached through the local daemon first; when the local attach is
// unavailable it is retried directly (the transport dropped) or after a
// daemon self-heal (the stream failed), two tries in all, then the relay
// carries it as a fallback. A pinned relay reached in clear is refused.
//
// Every step belongs to one attach generation and stops as soon as the
// target has moved on to another. A grid the view asked for meanwhile (its
// size changed) is the one each later step asks for.
class TerminalAttachLadder : public QObject {
    Q_OBJECT
public:
    static constexpr int localAttempts = 2;

    struct Attach {
        int64_t generation = 0;
        QString paneId;
        std::optional<int64_t> daemonId;  // none: a pane of this computer
        int64_t cols = 80;
        int64_t rows = 24;
        int64_t historyLimit = 500;
        bool isOpen = false;
    };

    TerminalAttachLadder(const TerminalAttachEnvironment &environment, TerminalAttachTarget &target,
                         QObject *parent = nullptr);

    // Starts an attach at the first step for its pane.
    void start(const Attach &attach);
    // The view asked its pane for another grid during the attach.
    void resized(int64_t cols, int64_t rows);

    // The last attach of a pane of this computer went to the relay.
    bool ownMachineRelayFallback() const { return m_relayFallback; }
    // Why its local attach was unavailable.
    const std::optional<LocalAttachUnavailableReason> &ownMachineLocalUnavailableReason() const
    {
        return m_localUnavailableReason;
    }

    // The relay base for terminals; none with `refusal` set when the pinned
    // relay would carry tokens in clear.
    static std::optional<QUrl> relayBase(const TerminalAttachEnvironment &environment, QString *refusal);

Q_SIGNALS:
    // The local attach request went out.
    void connectSent(qint64 generation);
    // No transport can carry the attach: why, for the user.
    void refused(const QString &message);

private:
    void attemptLocal(Attach attach, int attemptsUsed);
    void onLocalUnavailable(const Attach &attach, int attemptsUsed, const LocalAttachUnavailableReason &reason);
    QCoro::Task<> selfHeal(Attach attach, int attemptsUsed);
    void attachThroughRelay(Attach attach, bool fallback);
    // The attach at the grid the view asked for last.
    Attach atCurrentGrid(Attach attach) const;

    const TerminalAttachEnvironment &m_env;
    TerminalAttachTarget &m_target;
    bool m_relayFallback = false;
    std::optional<LocalAttachUnavailableReason> m_localUnavailableReason;
    std::optional<std::pair<int64_t, int64_t>> m_grid;  // cols, rows
};
