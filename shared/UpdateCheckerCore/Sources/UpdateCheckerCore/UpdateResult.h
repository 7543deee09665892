#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

// The verdict of one update check: a newer stable release with its download
// address, this app's own build when nothing newer is out, a failure with its
// message, a check under way, or an installed update that waits for a restart.
struct UpdateResult {
    enum class Kind { UpdateAvailable, UpToDate, Failed, Checking, PendingRestart };

    Kind kind = Kind::Checking;
    QString version;
    int64_t build = 0;
    QUrl dmgURL;
    QString message;

    static UpdateResult updateAvailable(const QString &version, int64_t build, const QUrl &dmgURL)
    {
        return {Kind::UpdateAvailable, version, build, dmgURL, {}};
    }
    static UpdateResult upToDate(int64_t build) { return {Kind::UpToDate, {}, build, {}, {}}; }
    static UpdateResult failed(const QString &message) { return {Kind::Failed, {}, 0, {}, message}; }
    static UpdateResult checking() { return {}; }
    static UpdateResult pendingRestart() { return {Kind::PendingRestart, {}, 0, {}, {}}; }

    bool operator==(const UpdateResult &) const = default;
};
