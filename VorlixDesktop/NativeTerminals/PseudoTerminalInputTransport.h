#pragma once

#include <LiveTerminalCore/TerminalTransportClient.h>

#include <functional>

// The terminal input path's transport for a terminal that runs its child on
// a pseudo-terminal: input goes to the child as it is; there is no peer to
// connect to, resize through or page history from, so the rest does nothing.
class PseudoTerminalInputTransport final : public TerminalTransportClient {
public:
    using Write = std::function<void(const QByteArray &bytes)>;
    explicit PseudoTerminalInputTransport(Write write);

    void connect() override {}
    void detach() override {}
    void reattach() override {}
    void sendResize(int64_t, int64_t) override {}
    void sendInput(const QByteArray &bytes) override;
    void sendHistoryMore() override {}
    void sendOpenLatency(const QByteArray &) override {}
    void sendContentParity(const QString &) override {}

private:
    Write m_write;
};
