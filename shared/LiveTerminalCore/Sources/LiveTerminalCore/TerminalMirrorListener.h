#pragma once

#include "TerminalProtocol.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The callbacks through which a transport delivers decoded frames and its own
// state changes, one at a time and in arrival order, on the transport's
// thread. A transport holds its listener weakly (std::weak_ptr) and skips a
// call once the listener is gone.
class TerminalMirrorListener {
public:
    virtual ~TerminalMirrorListener() = default;

    virtual void onReady(const TerminalProtocol::ReadyPayload &payload) = 0;
    virtual void onOutput(const QByteArray &bytes) = 0;
    virtual void onExit(const TerminalProtocol::ExitPayload &payload) = 0;
    // An error frame, or the transport gave up for good.
    virtual void onError(const QString &message) = 0;
    // The relay refused the attach with an HTTP status, for good: `message`
    // is its words (onError by default).
    virtual void onRefused(int /*status*/, const QString &message) { onError(message); }
    virtual void onGeometry(int64_t cols, int64_t rows) = 0;
    virtual void onHistory(const QByteArray &) {}
    virtual void onHistoryEnd() {}
    virtual void onHistoryOlder(const QByteArray &) {}
    virtual void onHistoryOlderEnd(bool, int64_t) {}
    // The connection dropped; attempt `attempt` follows after `delayMs`.
    virtual void onReconnecting(int64_t attempt, int64_t delayMs) = 0;
    virtual void onPongMode(const QString &) {}
    virtual void onMouseMode(bool) {}
    // The same mouse-mode frame, right after onMouseMode.
    virtual void onDesktopWheelMode(const TerminalProtocol::MouseModePayload &) {}

    // Hands one decoded frame to `listener` (none: nothing), as every
    // transport does once it has taken its own decisions about the frame:
    // exit and error go to onExit and onError; a pong with a mode goes to
    // onPongMode only when `withPongMode`; ping and unknown frames go nowhere.
    static void deliver(TerminalMirrorListener *listener, const TerminalProtocol::Frame &frame, bool withPongMode);
};
