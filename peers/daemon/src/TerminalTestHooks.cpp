/*
 * Answers the test commands by reading the session log or by acting on the live attaches of one
 * pane. handle() checks all arguments before it touches an attach, so a bad request changes
 * nothing. The frame and end commands then share one loop, which sends first and ends second.
 */
#include "TerminalTestHooks.h"

#include "ControlServer.h"
#include "TerminalAttach.h"
#include "TerminalSessionLog.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

namespace TerminalTestHooks {

bool handles(const QString &zav)
{
    return zav == QLatin1String("terminal-recorded") || zav == QLatin1String("terminal-test-frame")
        || zav == QLatin1String("terminal-test-end");
}

CommandOutcome handle(ControlServer &server, const QString &zav, const nlohmann::json &args)
{
    // Answered before the reader is set up, as this command needs no paneId.
    if (zav == QLatin1String("terminal-recorded"))
        return CommandOutcome::success(server.sessionLog().snapshot());
    JsonReader reader(args);
    const QString paneId = reader.requiredString("paneId");
    // Only the frame command requires data; for the end command it stays unset and the frame below
    // stays empty.
    const std::optional<QString> data = zav == QLatin1String("terminal-test-frame")
        ? std::optional<QString>(reader.requiredString("data"))
        : std::nullopt;
    const bool end = zav == QLatin1String("terminal-test-end") || reader.optionalBool("end").value_or(false);
    const bool silent = reader.optionalBool("silent").value_or(false);
    // One check covers all the reads above, so the values must not be used before it.
    if (!reader.ok())
        return CommandOutcome::failure(QStringLiteral("invalid arguments: %1").arg(reader.error()));
    QByteArray frame;
    if (data) {
        // Decoding stops at the first bad character instead of skipping it, and an empty result is
        // refused because a frame needs at least its opcode.
        const auto decoded = QByteArray::fromBase64Encoding(data->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            return CommandOutcome::failure(QStringLiteral("invalid arguments: data is not a base64 frame"));
        frame = decoded.decoded;
    }
    int reached = 0;
    for (TerminalAttach *attach : server.attachesOf(paneId)) {
        ++reached;
        if (!frame.isEmpty())
            attach->sendFrame(frame);
        // Silent wins over end: the attach is stopped and its session unregistered, without
        // endQuietly().
        if (silent) {
            // Gone without a word: the client learns it from its next input.
            attach->stop();
            server.unregisterAttach(attach->sessionId());
        } else if (end) {
            attach->endQuietly();
        }
    }
    // A pane with no attaches is still a success, with a count of 0.
    return CommandOutcome::success({{"attaches", reached}});
}

} // namespace TerminalTestHooks
