#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>

// The recorded activity file, <home>/daemon/activity.json: {"days": [{"date":
// "YYYY-MM-DD", counters…}]}, one record per local day, the last 30 days kept.
// Whoever records (the daemon, the pairing commands of the tool) adds what it
// counted since its last write to the days on disk, under a lock of the
// daemon folder, so writers in several processes lose nothing of each other.
// A file that does not read is moved aside, never overwritten.
namespace ActivityFile {

// What was counted on one day (the counters of a day record).
struct DayCounts {
    qint64 sessions = 0;
    qint64 totalActiveMs = 0;
    qint64 panesOpened = 0;
    qint64 peakConcurrentPanes = 0;  // the most at once: added as the larger of the two
    qint64 crewSpawns = 0;
    qint64 pairingPaired = 0;
    qint64 pairingConnected = 0;
    qint64 pairingDisconnected = 0;
    qint64 daemonRestarts = 0;
    std::map<QString, qint64> activeMsByKind;
    std::map<QString, qint64> featureCounts;

    void add(const DayCounts &other);
    bool operator==(const DayCounts &) const = default;
};
using Days = std::map<QDate, DayCounts>;

// How many days the file keeps, today included.
inline constexpr int keptDays = 30;

QString path();

// A day record with every counter 0.
nlohmann::json emptyDay(const QString &date);
// A recorded day completed to the full record (a missing counter is 0); none,
// with `error` set, when it has no date or a value is not a whole number.
std::optional<nlohmann::json> completeDay(const nlohmann::json &recorded, QString *error);

// The recorded document, every day checked; none, with `error` set, when it does not read.
std::optional<nlohmann::json> parse(const QByteArray &bytes, QString *error);

struct Outcome {
    bool ok = false;
    QString error;
    // Set when the file on disk did not read: why, and where it was moved.
    QString unreadable;
    QString setAsideAs;
};

// Adds `counted` to the recorded days (`today` decides which are too old to keep).
// Blocks on the file system and the lock: never on the daemon's event loop.
Outcome record(const Days &counted, const QDate &today);

} // namespace ActivityFile
