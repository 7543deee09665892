#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// One attach of a pane, through the relay's terminal WebSocket or the local
// daemon's terminal-attach stream; the surface drives either the same way.
// Every send is fire-and-forget and silently dropped while no connection is
// open. A transport lives on one thread (the GUI thread in the app) and is
// called there only.
class TerminalTransportClient {
public:
    virtual ~TerminalTransportClient() = default;

    // Starts the attach; no effect after detach() or once stopped for good.
    virtual void connect() = 0;
    // Tells the peer the viewer leaves and closes for good; harmless twice.
    virtual void detach() = 0;
    // Drops the connection and opens a new one at once.
    virtual void reattach() = 0;
    virtual void sendResize(int64_t cols, int64_t rows) = 0;
    virtual void sendInput(const QByteArray &bytes) = 0;
    virtual void sendHistoryMore() = 0;
    // A complete open-latency report frame, sent unchanged.
    virtual void sendOpenLatency(const QByteArray &frame) = 0;
    virtual void sendContentParity(const QString &text) = 0;
};
