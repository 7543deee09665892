#pragma once

#include "StorageBreakdown.h"
#include "StorageScanReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// What the storage manager keeps of one run of the daemon's tool, read line
// by line as the tool prints (on the runner's thread): the scan's progress,
// the breakdown its lines carried (the last one wins), and what the whole
// output would give at the end (the breakdown found from its last line back,
// its first line and a clean-up's summary), so the output itself is never
// kept. The whole output counts as text only when every line is UTF-8.
class StorageToolOutput {
public:
    struct Category {
        QString name;
        int64_t bytes = 0;
        bool operator==(const Category &) const = default;
    };
    // The scan's progress so far: the item being measured and the measured
    // categories in arrival order, one per name, at most `maxCategories`.
    struct Progress {
        std::optional<QString> currentItem;
        QList<Category> completed;
        bool operator==(const Progress &) const = default;
    };
    static constexpr qsizetype maxCategories = 256;

    // One line of standard output, without its line feed; true when the
    // progress changed.
    bool take(const QByteArray &line);

    const Progress &progress() const { return m_progress; }
    // The breakdown of the last line that read as one ("done" empties it first).
    const std::optional<StorageBreakdown> &lineBreakdown() const { return m_reader.breakdown(); }
    // The whole output read from its end: the last piece that is a breakdown.
    std::optional<StorageBreakdown> finalBreakdown() const { return m_text ? m_lastBreakdown : std::nullopt; }
    // The whole output's first line (StorageScanReader::firstLine).
    std::optional<QString> firstLine() const;
    // The whole output's clean-up summary (StorageScanReader::freedSummary).
    std::optional<QString> freedSummary() const { return m_text ? m_freedSummary : std::nullopt; }

private:
    void readPieces(const QString &line, const std::optional<StorageBreakdown> &asBreakdown);

    StorageScanReader m_reader;
    Progress m_progress;
    std::optional<StorageBreakdown> m_lastBreakdown;
    std::optional<QString> m_firstPiece;
    std::optional<QString> m_freedSummary;
    bool m_text = true;
};
