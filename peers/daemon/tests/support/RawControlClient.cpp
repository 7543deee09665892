/*
 * Speaks the control socket's protocol, one JSON value per line, with blocking waits. Sending
 * writes straight to the socket; pump() gathers incoming bytes in m_buffer and moves complete
 * lines to m_lines. waitUntil() takes the first matching line out of m_lines and pumps while there
 * is none, so replies and events can be awaited in another order than they came.
 */
#include "RawControlClient.h"

#include <QDeadlineTimer>
#include <QUuid>

bool RawControlClient::connect(const QString &path)
{
    m_socket.connectToServer(path);
    return m_socket.waitForConnected(3000);
}

void RawControlClient::send(const nlohmann::json &frame)
{
    sendRaw(QByteArray::fromStdString(frame.dump()) + '\n');
}

void RawControlClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

bool RawControlClient::finishSending(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !m_socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    return true;
}

void RawControlClient::pump(int waitMs)
{
    // waitForReadyRead() waits for new data, so it would stall here if bytes were already at hand.
    if (m_socket.bytesAvailable() == 0)
        m_socket.waitForReadyRead(waitMs);
    m_buffer += m_socket.readAll();
    qsizetype nl;
    // A read can end in the middle of a line: the part after the last newline stays in m_buffer
    // until a later pump completes it.
    while ((nl = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(nl);
        m_buffer.remove(0, nl + 1);
        // The last argument turns exceptions off; a line that is not JSON is dropped.
        auto parsed = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        if (!parsed.is_discarded())
            m_lines.append(parsed);
    }
}

std::optional<nlohmann::json> RawControlClient::waitUntil(const std::function<bool(const nlohmann::json &)> &match,
                                                          int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (int i = 0; i < m_lines.size(); ++i) {
            if (match(m_lines[i]))
                return m_lines.takeAt(i);
        }
        // Stored lines are searched before this check, so a line already received is found even
        // with a time-out of 0. A closed connection ends the wait only once its remaining bytes
        // are read.
        if (deadline.hasExpired() || (!isConnected() && m_socket.bytesAvailable() == 0))
            return std::nullopt;
        pump(int(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime()))));
    }
}

std::optional<nlohmann::json> RawControlClient::waitFor(const QString &id, int timeoutMs)
{
    const std::string wanted = id.toStdString();
    return waitUntil(
        [&](const nlohmann::json &line) {
            if (wanted.empty())
                return true;
            return line.contains("id") && line["id"].is_string() && line["id"].get<std::string>() == wanted;
        },
        timeoutMs);
}

std::optional<nlohmann::json> RawControlClient::request(const QString &zav, const nlohmann::json &args, int timeoutMs)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    send({{"id", id.toStdString()}, {"zav", zav.toStdString()}, {"args", args}});
    return waitFor(id, timeoutMs);
}

QByteArray RawControlClient::frameOf(const nlohmann::json &line)
{
    // A line without event data gives an empty result; data that is present must be a string, or
    // get() throws.
    if (!line.contains("event") || !line["event"].is_object() || !line["event"].contains("data"))
        return {};
    const std::string data = line["event"]["data"].get<std::string>();
    return QByteArray::fromBase64(QByteArray::fromStdString(data));
}
