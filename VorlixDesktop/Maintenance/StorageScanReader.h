#pragma once

#include "StorageBreakdown.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Reads what the tool's storage scan prints, one line at a time: progress
// events ("scanning" an item, a measured "category", "done" with the
// breakdown) as they come, and the breakdown the scan ends with, which may
// also stand on a line of its own; the last line that reads as one wins.
// Lines of any other shape are skipped, so the tool may print other things.
class StorageScanReader {
public:
    struct Event {
        enum class Kind { None, Scanning, Category, Done, Breakdown };
        Kind kind = Kind::None;
        std::optional<QString> name;
        int64_t bytes = 0;
        bool operator==(const Event &) const = default;
    };

    Event read(const QString &line);
    // The same for a line already read: its JSON object (null when it is
    // not one) and the breakdown that object reads as.
    Event read(const nlohmann::json *object, const std::optional<StorageBreakdown> &asBreakdown);
    const std::optional<StorageBreakdown> &breakdown() const { return m_breakdown; }

    // The whole output's breakdown: its lines tried from the last to the first.
    static std::optional<StorageBreakdown> finalBreakdown(const QString &output);
    // The text split at every kind of line break (CR LF counting once), empty pieces dropped.
    static QStringList lines(const QString &text);
    // The first line, trimmed of spaces and tabs; none when there is none or it is blank.
    static std::optional<QString> firstLine(const QString &text);
    // A clean-up's summary: its first "[clean] freed" line without the "[clean] " tags.
    static std::optional<QString> freedSummary(const QString &output);

private:
    std::optional<StorageBreakdown> m_breakdown;
};
