#pragma once

#include <LiveTerminalCore/TerminalTransportClient.h>

#include <QByteArray>
#include <QList>

// A transport that keeps the input it is asked to send, in order, and counts
// every call it gets.
class RecordingTransport final : public TerminalTransportClient {
public:
    void connect() override { ++calls; }
    void detach() override { ++calls; }
    void reattach() override { ++calls; }
    void sendResize(int64_t, int64_t) override { ++calls; }
    void sendInput(const QByteArray &bytes) override
    {
        ++calls;
        inputs << bytes;
    }
    void sendHistoryMore() override { ++calls; }
    void sendOpenLatency(const QByteArray &) override { ++calls; }
    void sendContentParity(const QString &) override { ++calls; }

    QList<QByteArray> inputs;
    qsizetype calls = 0;
};
