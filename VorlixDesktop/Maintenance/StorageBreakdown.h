#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// What the daemon's tool measured in the home folder: the total and the bytes
// of each category, what a cache clear and a deep clean would remove, and how
// complete the measurement is. Read strictly from one JSON object.
struct StorageBreakdown {
    struct Categories {
        int64_t worktrees = 0;
        int64_t logs = 0;
        int64_t builds = 0;
        int64_t backups = 0;
        int64_t artifacts = 0;
        int64_t precious = 0;
        int64_t daemonBackups = 0;
        int64_t releaseData = 0;
        int64_t appBackups = 0;
        bool operator==(const Categories &) const = default;
    };

    int64_t totalBytes = 0;
    Categories categories;
    // Worktrees whose branch is merged and pushed (a cache clear removes them).
    int64_t worktreeCandidates = 0;
    int64_t worktreeCandidateBytes = 0;
    // Backups, builds and artifacts 14 days old or older (a deep clean also removes them).
    int64_t deepCandidates = 0;
    int64_t deepCandidateBytes = 0;
    QMap<QString, int64_t> reclaimable;
    int64_t worktreeClosedCount = 0;
    int64_t worktreeLiveCount = 0;
    bool includesExternalWorktrees = false;
    bool partial = false;

    // The bytes reclaimable under a category name; 0 when not listed.
    int64_t reclaimableOf(const QString &name) const { return reclaimable.value(name, 0); }

    // A breakdown from one JSON text: none when a required key is missing or
    // any listed key holds the wrong type (other keys are ignored).
    static std::optional<StorageBreakdown> fromJson(const QByteArray &text);
    // The same from a JSON value already parsed.
    static std::optional<StorageBreakdown> fromJson(const nlohmann::json &value);

    bool operator==(const StorageBreakdown &) const = default;
};
