/*
 * Keeps the per-day activity record: checks what was read, adds new counts and writes the result
 * back. record() takes the folder lock, reads and parses the file, merges the counts and writes,
 * all under that one lock, so that two writers cannot both start from the same old file and lose
 * counts. A file that does not read is renamed, not overwritten, and a new document is started.
 * Readers share parse() and completeDay() with the writer, while DayCounts::add() joins counts in
 * memory before they are recorded.
 */
#include "ActivityFile.h"

#include "DaemonPaths.h"
#include "SmallFileReader.h"

#include <Platform/AtomicFileWriter.h>

#include <nlohmann/json.hpp>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

using nlohmann::json;

namespace ActivityFile {

namespace {

// Thirty days of records take a few kilobytes.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// How long acquire() keeps trying before it gives up, so a stuck writer cannot block record()
// forever.
constexpr int kLockWaitMs = 5000;

// emptyDay() sets these to 0 and completeDay() checks and copies them. A key missing from this
// list is left out of completed days, so a new counter belongs here as well as in kSums.
const char *const kWholeNumbers[] = {"sessions",      "totalActiveMs",       "avgSessionMs",     "panesOpened",
                                     "peakConcurrentPanes", "crewSpawns",    "pairingPaired",    "pairingConnected",
                                     "pairingDisconnected", "daemonRestarts"};
// The keys that hold an object of named whole numbers. addTo() and DayCounts::add() name the two
// maps themselves, so a new one must be added there too.
const char *const kMaps[] = {"activeMsByKind", "featureCounts"};

// Ties a JSON key to its DayCounts field, so that adding in memory and adding to a record go
// through the same table.
struct Counter {
    const char *key;
    qint64 DayCounts::*member;
};
// The counters that add up (the peak is the larger, the average follows from the sums).
const Counter kSums[] = {{"sessions", &DayCounts::sessions},
                         {"totalActiveMs", &DayCounts::totalActiveMs},
                         {"panesOpened", &DayCounts::panesOpened},
                         {"crewSpawns", &DayCounts::crewSpawns},
                         {"pairingPaired", &DayCounts::pairingPaired},
                         {"pairingConnected", &DayCounts::pairingConnected},
                         {"pairingDisconnected", &DayCounts::pairingDisconnected},
                         {"daemonRestarts", &DayCounts::daemonRestarts}};

// Adds without wrapping: the largest value plus 1 stays the largest value. An overflow needs two
// operands of the same sign, so the sign of `b` tells which limit applies.
qint64 plus(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

void addAll(std::map<QString, qint64> &into, const std::map<QString, qint64> &from)
{
    // A key not yet in `into` starts at 0 through operator[].
    for (const auto &[key, value] : from)
        into[key] = plus(into[key], value);
}

// A whole number of a checked record (0 when missing).
qint64 wholeNumber(const json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return 0;
    // The JSON library keeps non-negative parsed numbers as unsigned. One too large for qint64 is
    // cut to the maximum, where a plain cast could turn it negative.
    if (it->is_number_unsigned())
        return qint64(std::min<std::uint64_t>(it->get<std::uint64_t>(), std::numeric_limits<qint64>::max()));
    return it->get<qint64>();
}

// Changes the recorded object in place and not a completed copy, so keys this code does not know
// survive the rewrite. Counters the record lacks are taken as 0.
void addTo(json &record, const DayCounts &counts)
{
    for (const Counter &counter : kSums)
        record[counter.key] = plus(wholeNumber(record, counter.key), counts.*counter.member);
    record["peakConcurrentPanes"] = std::max(wholeNumber(record, "peakConcurrentPanes"), counts.peakConcurrentPanes);
    const std::pair<const char *, const std::map<QString, qint64> *> maps[] = {
        {"activeMsByKind", &counts.activeMsByKind}, {"featureCounts", &counts.featureCounts}};
    for (const auto &[key, added] : maps) {
        // A missing map is created as null by operator[] and then made an object, ready for the
        // names added below.
        json &map = record[key];
        if (!map.is_object())
            map = json::object();
        for (const auto &[name, value] : *added) {
            const std::string name8 = name.toStdString();
            map[name8] = plus(wholeNumber(map, name8.c_str()), value);
        }
    }
    // The average must come after the sums above. A record of 2 sessions and 5000 ms that gains 1
    // session of 2000 ms gets 7000 / 3 = 2333; without sessions it is 0, which avoids a division
    // by zero.
    const qint64 sessions = wholeNumber(record, "sessions");
    record["avgSessionMs"] = sessions > 0 ? wholeNumber(record, "totalActiveMs") / sessions : 0;
}

// Adds the counts to their days, drops the days too old to keep, and orders the days by date.
void merge(json &document, const Days &counted, const QDate &today)
{
    json &days = document["days"];
    for (const auto &[date, counts] : counted) {
        const std::string key = date.toString(Qt::ISODate).toStdString();
        // A date recorded twice: the later record is the one that is read.
        json *record = nullptr;
        for (json &day : days) {
            if (day["date"] == key)
                record = &day;
        }
        if (!record) {
            // push_back may move the array's elements, so the pointer is taken afterwards and is
            // used only until the next date.
            days.push_back(emptyDay(QString::fromStdString(key)));
            record = &days.back();
        }
        addTo(*record, counts);
    }
    // Today is one of the kept days, hence the minus 1: keeping 30 days would make the oldest 29
    // days back. Counts for an older date are added above and dropped again here.
    const QDate oldest = today.addDays(-(keptDays - 1));
    json kept = json::array();
    for (json &day : days) {
        // A record whose date is no calendar day is not this writer's to drop.
        const QDate date = QDate::fromString(QString::fromStdString(day["date"].get<std::string>()), Qt::ISODate);
        if (!date.isValid() || date >= oldest)
            kept.push_back(std::move(day));
    }
    // ISO dates sort as text in calendar order. The sort must be stable: records with the same
    // date keep their order, so the later one stays the one that is read.
    std::stable_sort(kept.begin(), kept.end(), [](const json &a, const json &b) {
        return a["date"].get<std::string>() < b["date"].get<std::string>();
    });
    days = std::move(kept);
}

// Holds the daemon folder's lock while it lives, once acquire() succeeded.
class FolderLock {
public:
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }

    bool acquire(const QString &folder, QString *error)
    {
        // The lock is on the folder because setAside() can rename the activity file, and a lock on
        // that file would move away with it. After a failure below, the destructor still closes
        // the descriptor.
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0) {
            *error = QStringLiteral("cannot open %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        const QDeadlineTimer deadline(kLockWaitMs);
        // Tries every 10 ms while another holder has the lock, and also after an interrupted call.
        // The deadline is looked at only after a failed try, so a free lock is taken at once.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                *error = QStringLiteral("the activity file stayed locked by another writer");
                return false;
            }
            QThread::msleep(10);
        }
        return true;
    }

private:
    int m_fd = -1;
};

// Moves the file that did not read out of the way, never over another file;
// its new path, or empty with `error` set.
QString setAside(const QDate &today, QString *error)
{
    const QString base = path() + QStringLiteral(".unreadable-") + today.toString(Qt::ISODate);
    const QByteArray from = QFile::encodeName(path());
    // The first name ends in the date, as in ".unreadable-2026-01-31"; the next ones add "-2" up
    // to "-99".
    for (int n = 1; n < 100; ++n) {
        const QString to = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        // RENAME_NOREPLACE makes the check for a taken name and the move one step, so a file that
        // appears in between is not overwritten.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
            return to;
        // Only a taken name is worth another number; other errors end the search.
        if (errno != EEXIST) {
            *error = QStringLiteral("cannot move %1 aside: %2").arg(path(), QString::fromLocal8Bit(std::strerror(errno)));
            return {};
        }
    }
    *error = QStringLiteral("cannot move %1 aside: too many set-aside files of today").arg(path());
    return {};
}

} // namespace

// Leaves the average out, since addTo() works it out from the recorded sums.
void DayCounts::add(const DayCounts &other)
{
    for (const Counter &counter : kSums)
        this->*counter.member = plus(this->*counter.member, other.*counter.member);
    peakConcurrentPanes = std::max(peakConcurrentPanes, other.peakConcurrentPanes);
    addAll(activeMsByKind, other.activeMsByKind);
    addAll(featureCounts, other.featureCounts);
}

QString path()
{
    return DaemonPaths::activityFile();
}

json emptyDay(const QString &date)
{
    json day{{"date", date.toStdString()}};
    for (const char *counter : kWholeNumbers)
        day[counter] = 0;
    for (const char *map : kMaps)
        day[map] = json::object();
    return day;
}

// Lays the known keys of `recorded` over an empty day, so missing ones become zero or an empty
// object and unknown ones are dropped. A key that is present with the wrong type, null included,
// fails the whole day.
std::optional<json> completeDay(const json &recorded, QString *error)
{
    if (!recorded.is_object() || !recorded.contains("date") || !recorded["date"].is_string()) {
        *error = QStringLiteral("a day without a date");
        return std::nullopt;
    }
    json day = emptyDay(QString::fromStdString(recorded["date"].get<std::string>()));
    for (const char *counter : kWholeNumbers) {
        const auto it = recorded.find(counter);
        if (it == recorded.end())
            continue;
        // A number written as 3.0 is a floating-point value in JSON terms here and is refused too.
        if (!it->is_number_integer()) {
            *error = QStringLiteral("%1 is not a whole number").arg(QString::fromLatin1(counter));
            return std::nullopt;
        }
        day[counter] = *it;
    }
    for (const char *map : kMaps) {
        const auto it = recorded.find(map);
        if (it == recorded.end())
            continue;
        if (!it->is_object()) {
            *error = QStringLiteral("%1 is not an object").arg(QString::fromLatin1(map));
            return std::nullopt;
        }
        for (auto entry = it->begin(); entry != it->end(); ++entry) {
            if (!entry->is_number_integer()) {
                *error = QStringLiteral("%1 holds a value that is not a whole number").arg(QString::fromLatin1(map));
                return std::nullopt;
            }
        }
        day[map] = *it;
    }
    return day;
}

// Uses completeDay() only as a check and returns the document as it was read. Callers rely on
// this: after it succeeds, each day is an object with a text "date", which merge() reads without
// checking.
std::optional<json> parse(const QByteArray &bytes, QString *error)
{
    json document = json::parse(bytes.toStdString(), nullptr, false);
    if (!document.is_object() || !document.contains("days") || !document["days"].is_array()) {
        *error = QStringLiteral("expected an object with a \"days\" array");
        return std::nullopt;
    }
    for (const json &day : document["days"]) {
        if (!completeDay(day, error))
            return std::nullopt;
    }
    return document;
}

// An unreadable old file does not make this fail: `ok` is then true, with `unreadable` giving the
// reason and `setAsideAs` the new path. `error` is for the failures that kept the counts from
// being written.
Outcome record(const Days &counted, const QDate &today)
{
    Outcome outcome;
    const QString folder = DaemonPaths::daemonFolder();
    if (auto made = AtomicFileWriter::ensureFolder(folder, 0700); !made) {
        outcome.error = made.errorText;
        return outcome;
    }
    FolderLock lock;
    if (!lock.acquire(folder, &outcome.error))
        return outcome;

    // Stays empty when the file is there but cannot be read or parsed. A missing file is the
    // normal first run and starts an empty document with nothing to set aside.
    std::optional<json> document;
    const SmallFileReader::Result file = SmallFileReader::read(path(), kMaxFileBytes);
    if (file.kind == SmallFileReader::Result::Kind::Missing)
        document = json{{"days", json::array()}};
    else if (file.ok())
        document = parse(file.bytes, &outcome.unreadable);
    else
        outcome.unreadable = file.error;
    if (!document) {
        outcome.setAsideAs = setAside(today, &outcome.error);
        // Returns before the write below, so a file that could not be moved is left in place and
        // not replaced.
        if (outcome.setAsideAs.isEmpty())
            return outcome;
        document = json{{"days", json::array()}};
    }
    merge(*document, counted, today);
    // The replace handler puts a substitute character for invalid UTF-8 in a name, where dump()
    // would otherwise throw.
    const QByteArray bytes = QByteArray::fromStdString(document->dump(-1, ' ', false, json::error_handler_t::replace)) + '\n';
    if (auto written = AtomicFileWriter::write(path(), bytes, 0600, 0700); !written) {
        outcome.error = written.errorText;
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

} // namespace ActivityFile
