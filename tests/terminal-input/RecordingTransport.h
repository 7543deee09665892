#pragma once

#include <LiveTerminalCore/TerminalTransportClient.h>

#include <QByteArray>
#include <QList>

// A transport that keeps the input it is asked to send, in order.
class RecordingTransport final : public TerminalTransportClient {
public:
    void connect() override {}
    void detach() override {}
    void reattach() override {}
    void sendResize(int64_t, int64_t) override {}
    void sendInput(const QByteArray &bytes) override { inputs << bytes; }
    void sendHistoryMore() override {}
    void sendOpenLatency(const QByteArray &) override {}
    void sendContentParity(const QString &) override {}

    QList<QByteArray> inputs;
};
