#pragma once

#include <QStringList>

#include <optional>

// What a paused transcript canvas holds back while the user reads older
// output: the lines appended since it paused, how many of the lines it shows
// the pane model has dropped from its head meanwhile, and a whole replacement
// when one came. Resuming hands back exactly what the model holds now: the
// replacement followed by the lines appended after it, or the appended lines
// with their head trim. Nothing that arrived while paused is lost.
class TranscriptPauseBuffer {
public:
    struct Resume {
        enum class Kind { ScrollOnly, Append, Replace };
        Kind kind = Kind::ScrollOnly;
        QStringList lines;
        qsizetype trimmedFromHead = 0;
        bool operator==(const Resume &) const = default;
    };

    // New lines while paused; `displayedCount` is the number of lines the
    // canvas shows (or will show once its queued work is applied).
    void append(const QStringList &newLines, qsizetype trimmedFromHead, qsizetype displayedCount);
    void replace(const QStringList &lines);
    // What to apply on resuming; the buffer is empty afterwards.
    Resume takeForResume();
    void clear();

    const QStringList &backlog() const { return m_backlog; }
    qsizetype trimTotal() const { return m_trimTotal; }
    const std::optional<QStringList> &replacement() const { return m_replacement; }
    // Every line received while paused (the backlog itself is capped).
    qsizetype newLineCount() const { return m_newLineCount; }
    void resetNewLineCount() { m_newLineCount = 0; }

private:
    QStringList m_backlog;
    // Lines to drop from the head of what is shown (or of the replacement).
    qsizetype m_trimTotal = 0;
    std::optional<QStringList> m_replacement;
    qsizetype m_newLineCount = 0;
};
