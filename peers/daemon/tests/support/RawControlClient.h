#pragma once

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// A bare control-socket client for tests: writes raw lines and collects the
// JSON objects the daemon sends back.
class RawControlClient {
public:
    bool connect(const QString &path);
    void send(const nlohmann::json &frame);
    void sendRaw(const QByteArray &bytes);
    // Waits until everything sent has reached the socket; false when it did not in time.
    bool finishSending(int timeoutMs = 10000);

    // Waits for the next line whose "id" is `id` (any line when `id` is empty).
    std::optional<nlohmann::json> waitFor(const QString &id, int timeoutMs = 10000);
    // Waits for a line that `match` accepts; lines passed over are kept.
    std::optional<nlohmann::json> waitUntil(const std::function<bool(const nlohmann::json &)> &match, int timeoutMs = 10000);
    // One request, its reply.
    std::optional<nlohmann::json> request(const QString &zav, const nlohmann::json &args = nlohmann::json::object(),
                                          int timeoutMs = 15000);
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    void close() { m_socket.abort(); }

    // Decoded terminal frames of the event lines received for `id` so far.
    static QByteArray frameOf(const nlohmann::json &line);

private:
    void pump(int waitMs);

    QLocalSocket m_socket;
    QByteArray m_buffer;
    QList<nlohmann::json> m_lines;
};
