#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Browsing the messages sent to a pane from the composer (oldest first): where
// recall stands and the draft it left. A step returns the draft to show, or
// none when nothing changes.
class ComposerHistoryRecall {
public:
    enum class Direction { Older, Newer };

    std::optional<QString> step(Direction direction, const QStringList &history, const QString &draft);
    // Any draft edit, a pane switch or a send ends browsing.
    void end() { m_index.reset(); }

    const std::optional<qsizetype> &index() const { return m_index; }
    bool isBrowsing() const { return m_index.has_value(); }
    const QString &draftBeforeHistory() const { return m_draftBeforeHistory; }

private:
    std::optional<qsizetype> m_index;
    QString m_draftBeforeHistory;
};
