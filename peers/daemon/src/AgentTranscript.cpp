/*
 * Renders a transcript of one JSON object per line into a history batch of wrapped lines. Each
 * kept turn gets an event id and a cursor to the byte where its line starts; turns marked live go
 * to the live frames, the others to the single history segment. Nothing is kept between calls, so
 * the whole batch is built anew from the bytes given.
 */
#include "AgentTranscript.h"

#include "StdText.h"

#include <nlohmann/json.hpp>

namespace AgentTranscript {

QStringList wrap(const QString &text, int width)
{
    QStringList out;
    const int w = std::max(1, width);
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            out.append(QString());
            continue;
        }
        // With width 3, "abcdefg" gives "abc", "def" and "g". Empty lines are handled above
        // because this loop would add nothing for them.
        for (qsizetype at = 0; at < line.size(); at += w)
            out.append(line.mid(at, w));
    }
    return out;
}

nlohmann::json renderBatch(const QByteArray &transcript, int width, const QString &sessionId)
{
    nlohmann::json entries = nlohmann::json::array();
    nlohmann::json frames = nlohmann::json::array();
    const std::string session = stdText(sessionId);
    qsizetype offset = 0;
    int index = 0;
    for (const QByteArray &raw : transcript.split('\n')) {
        const qsizetype lineOffset = offset;
        // Advanced before any line is skipped, so blank and unreadable lines still count: after a
        // first line of 10 bytes, the second starts at 11, its newline included.
        offset += raw.size() + 1;
        if (raw.trimmed().isEmpty())
            continue;
        // Parsing without exceptions yields a discarded value for bad JSON, which is not an object
        // and is skipped below. A last line only half written is thus left out until a later call
        // sees it whole.
        const nlohmann::json turn = nlohmann::json::parse(raw.constBegin(), raw.constEnd(), nullptr, false);
        if (!turn.is_object() || !turn.contains("text") || !turn["text"].is_string())
            continue;
        const std::string kind = turn.value("kind", std::string("assistant"));
        const std::string text = turn["text"].get<std::string>();
        nlohmann::json lines = nlohmann::json::array();
        for (const QString &line : wrap(QString::fromStdString(text), width))
            lines.push_back(stdText(line));
        const nlohmann::json cursor{{"sessionId", session}, {"offset", lineOffset}};
        // Only kept turns are numbered, live and finished ones in one series, so ids stay the same
        // when turns are added at the end.
        const std::string eventId = "e" + std::to_string(++index);
        if (turn.value("live", false)) {
            // Without a whole-number sequence, a live turn takes its own number: the third kept
            // turn, "e3", gets 3.
            const int64_t sequence = turn.contains("sequence") && turn["sequence"].is_number_integer()
                                         ? turn["sequence"].get<int64_t>()
                                         : index;
            frames.push_back({{"eventId", eventId}, {"cursor", cursor}, {"kind", kind}, {"text", text},
                              {"sequence", sequence}, {"lines", lines}});
        } else {
            entries.push_back({{"eventId", eventId}, {"cursor", cursor}, {"kind", kind}, {"lines", lines}});
        }
    }
    const nlohmann::json end{{"sessionId", session}, {"offset", offset}};
    nlohmann::json segments = nlohmann::json::array();
    segments.push_back({{"segmentId", "s1"}, {"sessionId", session}, {"boundary", "session-start"}, {"entries", entries}});
    return {{"mode", "history"},
            {"width", width},
            {"history", {{"width", width}, {"segments", segments}, {"historyEnd", end}, {"fallback", false}}},
            {"liveFrames", frames}};
}

} // namespace AgentTranscript
