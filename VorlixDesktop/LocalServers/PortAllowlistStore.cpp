/*
 * Keeps a list of labelled ports in one JSON file and reads that file again for each operation
 * instead of caching it. Blocking and awaited reads end in the same conversion, which tells a
 * missing file from an unreadable and a valid one. add() and remove() hold a lock from their read
 * to their write, so the list they change is the one on disk. Failures come back inside the
 * returned value, with the system's error text or a text key.
 */
#include "PortAllowlistStore.h"

#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Platform/AtomicFileWriter.h>
#include <Platform/HomeFileWriter.h>
#include <Platform/OutsideFileReader.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
constexpr int kLockWaitMs = 3000;

// A failure in the system's own words (an errno text, a writer's error).
RelayFailure ownWords(const QString &words)
{
    return RelayFailure::notice(QStringLiteral("load_state.own_words"), {words});
}

// Changes within this process, one at a time.
QMutex &changeMutex()
{
    // One mutex serves all stores in the process, so changes to two different files also wait for
    // each other.
    static QMutex mutex;
    return mutex;
}

// The read-change-write of one change, held against other processes through
// an exclusive lock on "<file>.lock" beside the file (bounded wait).
class ChangeLock {
public:
    // The mutex is taken before the file is touched. As the first member it is also released last,
    // after the destructor body has given up the file lock.
    explicit ChangeLock(const QString &filePath) : m_guard(&changeMutex())
    {
        const QString folder = QFileInfo(filePath).absolutePath();
        // The folder has to exist before the lock file can be created in it, which matters for the
        // first change in a new home.
        if (const auto made = AtomicFileWriter::ensureFolder(folder, 0700); !made) {
            m_error = ownWords(made.errorText);
            return;
        }
        // The lock sits on a file of its own because a write puts a new file in the list's place;
        // a lock on the list would stay with the old one. O_CLOEXEC keeps programs started
        // meanwhile from inheriting the descriptor.
        m_fd = ::open(QFile::encodeName(filePath + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = ownWords(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        const QDeadlineTimer deadline(kLockWaitMs);
        // The lock is tried without blocking so that the wait can end: with 20 ms between tries
        // and 3000 ms in all, that is about 150 tries. Errors other than "held elsewhere" or
        // "interrupted" end it at once.
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                m_error = RelayFailure::notice(QStringLiteral("local_servers.allowlist.busy"));
                return;
            }
            QThread::msleep(20);
        }
        m_locked = true;
    }
    ~ChangeLock()
    {
        if (m_fd >= 0) {
            // The descriptor can be open without the lock, after a wait that timed out, so
            // unlocking depends on m_locked and closing does not.
            if (m_locked)
                ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    ChangeLock(const ChangeLock &) = delete;
    ChangeLock &operator=(const ChangeLock &) = delete;

    const std::optional<RelayFailure> &error() const { return m_error; }

private:
    QMutexLocker<QMutex> m_guard;
    int m_fd = -1;
    bool m_locked = false;
    std::optional<RelayFailure> m_error;
};

// The reader remembers a failed field, so one check after both reads covers label and port.
std::optional<PortAllowlistStore::Entry> readEntry(JsonReader &reader)
{
    PortAllowlistStore::Entry entry;
    entry.label = reader.requiredString("label");
    entry.port = reader.requiredInt("port");
    if (!reader.ok())
        return std::nullopt;
    return entry;
}

// A free name beside the file for an unreadable one: "<name>.unreadable-<time>[-n]".
QString asideName(const QString &filePath)
{
    const QString base = filePath + QStringLiteral(".unreadable-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    // The plain name is tried first, then "-1", "-2" and so on, so two files set aside within the
    // same second get different names.
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

} // namespace

PortAllowlistStore::PortAllowlistStore()
    : PortAllowlistStore(QDir(VorlixIdentity::resolveHome()).filePath(QStringLiteral("port-allowlist.json")))
{
}

PortAllowlistStore::PortAllowlistStore(QString filePath) : m_filePath(std::move(filePath)) {}

QList<PortAllowlistStore::Entry> PortAllowlistStore::entries() const
{
    return read().entries;
}

namespace {

PortAllowlistStore::Contents allowlistContentsOf(const OutsideFileReader::Result &read)
{
    using FileState = PortAllowlistStore::FileState;
    PortAllowlistStore::Contents contents;
    if (read.missing())
        return contents;
    // Set ahead of the checks, so that each early return below reports Unreadable with its
    // problem; only a list read to the end turns it into Valid.
    contents.state = FileState::Unreadable;
    if (!read.ok()) {
        contents.problem = read.describe();
        return contents;
    }
    QString error;
    const std::optional<nlohmann::json> object = JsonReader::parseObject(read.bytes, &error);
    if (!object) {
        contents.problem = error;
        return contents;
    }
    JsonReader reader(*object);
    const std::vector<PortAllowlistStore::Entry> list = reader.requiredList<PortAllowlistStore::Entry>("ports", readEntry);
    if (!reader.ok()) {
        contents.problem = reader.error();
        return contents;
    }
    contents.state = FileState::Valid;
    contents.entries = QList<PortAllowlistStore::Entry>(list.begin(), list.end());
    return contents;
}

} // namespace

PortAllowlistStore::Contents PortAllowlistStore::read() const
{
    return allowlistContentsOf(OutsideFileReader::readNow(m_filePath, kMaxFileBytes));
}

QCoro::Task<PortAllowlistStore::Contents> PortAllowlistStore::readAsync() const
{
    const OutsideFileReader::Result read = co_await OutsideFileReader::read(m_filePath, kMaxFileBytes);
    co_return allowlistContentsOf(read);
}

PortAllowlistStore::Change PortAllowlistStore::add(int64_t port, const QString &label) const
{
    Change change;
    if (port < 1 || port > 65535) {
        change.error = invalidPort(port);
        return change;
    }
    // Held until the method returns, so reading, moving aside and writing count as one change. The
    // port was checked before, so a refused one creates neither folder nor lock file.
    const ChangeLock lock(m_filePath);
    if (lock.error()) {
        change.error = lock.error();
        return change;
    }
    // Read only once the lock is held: an entry another process wrote just before would otherwise
    // be lost in the rewrite.
    const Contents current = read();
    if (current.state == FileState::Unreadable) {
        // Keep what is there: it may be a hand edit worth saving.
        const QString aside = asideName(m_filePath);
        if (::rename(QFile::encodeName(m_filePath).constData(), QFile::encodeName(aside).constData()) != 0) {
            change.error = RelayFailure::notice(QStringLiteral("local_servers.allowlist.keep_failed"),
                                                {QString::fromLocal8Bit(std::strerror(errno))});
            return change;
        }
        // Recorded before the write, so the caller learns where the old file went even if writing
        // the new one fails.
        change.keptAsidePath = aside;
    }
    QList<Entry> list;
    // Dropping the port's old entries first makes add() a replacement: with 3000 and 8080 listed,
    // adding 3000 again leaves two entries, and 3000 has the new label.
    for (const Entry &entry : current.entries) {
        if (entry.port != port)
            list << entry;
    }
    list << Entry{port, label};
    std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return a.port < b.port; });
    if (const auto written = HomeFileWriter::write(m_filePath, encode(list), 0644); !written) {
        change.error = ownWords(written.errorText);
        return change;
    }
    change.entries = list;
    return change;
}

PortAllowlistStore::Change PortAllowlistStore::remove(int64_t port) const
{
    Change change;
    // Nothing to drop from a missing file, and nothing is created for it.
    if (!QFileInfo::exists(m_filePath) && !QFileInfo(m_filePath).isSymLink())
        return change;
    // A link whose target is gone does not count as existing, but it passes the check above and is
    // handled here under the lock.
    const ChangeLock lock(m_filePath);
    if (lock.error()) {
        change.error = lock.error();
        return change;
    }
    // An unreadable file yields no entries, so nothing counts as removed and the file stays where
    // it is.
    const Contents current = read();
    for (const Entry &entry : current.entries) {
        if (entry.port != port)
            change.entries << entry;
    }
    // Comparing sizes also covers duplicates: of three entries, two for port 3000, one remains and
    // removed is true.
    change.removed = change.entries.size() != current.entries.size();
    if (!change.removed)
        return change;
    if (const auto written = HomeFileWriter::write(m_filePath, encode(change.entries), 0644); !written) {
        change.error = ownWords(written.errorText);
        // The file still holds the old list, so the result goes back to it as well.
        change.entries = current.entries;
        change.removed = false;
    }
    return change;
}

RelayFailure PortAllowlistStore::invalidPort(int64_t port)
{
    return RelayFailure::notice(QStringLiteral("local_servers.allowlist.invalid_port"), {QString::number(port)});
}

QByteArray PortAllowlistStore::encode(const QList<Entry> &entries)
{
    // Begun as an array, so that an empty list is written as [] and not as null.
    nlohmann::json ports = nlohmann::json::array();
    for (const Entry &entry : entries)
        ports.push_back({{"label", entry.label.toStdString()}, {"port", entry.port}});
    const nlohmann::json file = {{"ports", ports}};
    return QByteArray::fromStdString(file.dump(2)) + '\n';
}
