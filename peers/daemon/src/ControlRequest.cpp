/*
 * Carries out one blocking request over a fresh local socket: connect, write a single JSON line,
 * then gather incoming bytes until a complete line bears the request's id. The outcome, a failed
 * connection or timeout included, comes back as a CommandOutcome.
 */
#include "ControlRequest.h"

#include <WireCore/JsonReader.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QUuid>

namespace ControlRequest {

CommandOutcome send(const QString &socketPath, const QString &zav, const nlohmann::json &args, int timeoutMs)
{
    if (!QFileInfo::exists(socketPath))
        return CommandOutcome::failure(QStringLiteral("socket not reachable (ENOENT): %1").arg(socketPath));
    // One deadline covers connecting and waiting: with 10000 ms, a connect that takes 1500 ms
    // leaves 8500 ms for the reply.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(std::min<qint64>(2000, deadline.remainingTime()))))
        return CommandOutcome::failure(QStringLiteral("cannot connect to the daemon: %1").arg(socket.errorString()));

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    nlohmann::json frame{{"id", id.toStdString()}, {"zav", zav.toStdString()}, {"args", args}};
    if (qEnvironmentVariableIsSet("CONTROL_TOKEN"))
        frame["token"] = qEnvironmentVariable("CONTROL_TOKEN").toStdString();
    socket.write(QByteArray::fromStdString(frame.dump()) + '\n');

    QByteArray buffer;
    while (!deadline.hasExpired()) {
        // Waits in slices of at most 200 ms so that the deadline is checked again; the lower bound
        // of 1 keeps a negative value, which Qt takes as no time limit, out of the call.
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(200, deadline.remainingTime()))))) {
            if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
                return CommandOutcome::failure(QStringLiteral("connection closed before response"));
            continue;
        }
        buffer += socket.readAll();
        qsizetype nl;
        // A read may bring several lines or part of one; an unfinished tail stays in the buffer
        // for the next read.
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(nl);
            buffer.remove(0, nl + 1);
            const auto reply = JsonReader::parseObject(line);
            if (!reply)
                continue;
            JsonReader reader(*reply, JsonReader::Mode::Lenient);
            if (reader.optionalString("id") != id)
                continue;
            // A reply without "ok" counts as a failure, and a success without "data" yields JSON
            // null.
            if (reader.optionalBool("ok").value_or(false))
                return CommandOutcome::success(reply->contains("data") ? (*reply)["data"] : nlohmann::json());
            return CommandOutcome::failure(reader.optionalString("error").value_or(QStringLiteral("unknown error")));
        }
    }
    return CommandOutcome::failure(QStringLiteral("request timed out: %1").arg(zav));
}

} // namespace ControlRequest
