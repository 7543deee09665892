#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QString>
#include <QStringList>

// An agent's conversation transcript as the history stream renders it. The
// transcript is JSON lines, one turn each: {"kind": "user" | "assistant" |
// ..., "text": "..."}; a turn with "live": true (and an optional "sequence")
// is still being written and goes to the live frames. Lines that do not read
// are skipped. Text is wrapped hard at the requested width.
namespace AgentTranscript {

// The batch of a "replace" event: the turns as one history segment, the live
// turns as frames.
nlohmann::json renderBatch(const QByteArray &transcript, int width, const QString &sessionId);

// The text cut into lines of at most `width` characters (line breaks kept).
QStringList wrap(const QString &text, int width);

} // namespace AgentTranscript
