#include "UserDefaults.h"

#include <Platform/OutsideFileReader.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Preferences are for the user alone (0600). QSettings replaces the file on
// every sync but keeps an existing file's permissions, so the file is made
// before the first write, and narrowed when an earlier version left it wider.
void keepOwnerOnly(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno != ENOENT || !QDir().mkpath(QFileInfo(path).absolutePath()))
            return;
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    if (S_ISREG(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) != 0)
        ::chmod(native.constData(), info.st_mode & 0700);
}

// Every change is synced under the store's lock; QSettings' own deferred sync
// (an event to its thread) would run outside it, so it gets no events.
std::unique_ptr<QSettings> openSettings(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->moveToThread(nullptr);
    return settings;
}

// Far more than the preferences ever hold.
constexpr int64_t kMaxPreferencesBytes = 4 * 1024 * 1024;

// Bytes this store never writes: NUL bytes (what a power cut can leave) or
// text that is not UTF-8.
bool hasStrayBytes(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return decoder.hasError();
}

// A free name beside the file that says what it is.
QString setAsideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    return name;
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath)
    : m_path(filePath)
{
    open();
}

UserDefaults::~UserDefaults()
{
    // Written, not announced: whoever listened may be gone already.
    QMutexLocker lock(&m_mutex);
    if (!m_waiting.isEmpty())
        syncLocked({});
}

void UserDefaults::open()
{
    const OutsideFileReader::Result read =
        OutsideFileReader::readNow(m_path, kMaxPreferencesBytes, OutsideFileReader::Links::Follow);
    switch (read.kind) {
    case OutsideFileReader::Result::Kind::Read: {
        m_settings = openSettings(m_path);
        if (m_settings->status() == QSettings::NoError && !hasStrayBytes(read.bytes))
            return;
        QList<std::pair<QString, QVariant>> kept;
        const QStringList keys = m_settings->allKeys();
        for (const QString &key : keys)
            kept.append({key, m_settings->value(key)});
        setAside(kept);
        return;
    }
    case OutsideFileReader::Result::Kind::NotRegularFile:
    case OutsideFileReader::Result::Kind::TooLarge:
        setAside({});
        return;
    case OutsideFileReader::Result::Kind::Missing:
    case OutsideFileReader::Result::Kind::Failed:
    case OutsideFileReader::Result::Kind::TimedOut:
        // Missing: a fresh store. Unreadable: isUsable() says why.
        m_settings = openSettings(m_path);
        return;
    }
}

void UserDefaults::setAside(const QList<std::pair<QString, QVariant>> &kept)
{
    const QString aside = setAsideName(m_path);
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0) {
        // Nothing at the path is opened again: the keys live in memory only,
        // and every write says it was not kept.
        m_refused = QStringLiteral("the file is damaged and could not be set aside (%1)")
                        .arg(QString::fromLocal8Bit(std::strerror(errno)));
        m_settings = openSettings(QString());
    } else {
        m_setAside = aside;
        m_settings = openSettings(m_path);
        std::fprintf(stderr, "[preferences] %s was damaged; set aside as %s, %d readable key(s) kept\n",
                     qPrintable(m_path), qPrintable(aside), int(kept.size()));
    }
    for (const auto &[key, value] : kept)
        m_settings->setValue(key, value);
    if (!kept.isEmpty() && m_refused.isEmpty()) {
        keepOwnerOnly(m_path);
        m_settings->sync();
    }
}

QVariant UserDefaults::value(const QString &key, const QVariant &fallback) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key, fallback);
}

bool UserDefaults::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariant> before = currentLocked(key);
    m_settings->setValue(key, value);
    const std::optional<QStringList> written = syncLocked({{key, before}});
    lock.unlock();
    if (!written)
        return false;
    announce(*written);
    return true;
}

void UserDefaults::setValueSoon(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    const bool waiting = std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                     [&key](const auto &change) { return change.first == key; });
    if (!waiting)
        m_waiting.append({key, currentLocked(key)});
    m_settings->setValue(key, value);
    if (std::exchange(m_writeScheduled, true))
        return;
    lock.unlock();
    UserDefaultsNotifier *notifier = m_notifier.get();
    QMetaObject::invokeMethod(notifier, [this, notifier]() {
        QTimer::singleShot(soonDelay, notifier, [this]() { writeWaiting(); });
    });
}

void UserDefaults::writeWaitingNow()
{
    QMutexLocker lock(&m_mutex);
    if (m_waiting.isEmpty())
        return;
    const std::optional<QStringList> written = syncLocked({});
    lock.unlock();
    if (written)
        announce(*written);
}

void UserDefaults::writeWaiting()
{
    {
        QMutexLocker lock(&m_mutex);
        m_writeScheduled = false;
    }
    writeWaitingNow();
}

void UserDefaults::announce(const QStringList &keys)
{
    for (const QString &key : keys)
        Q_EMIT m_notifier->valueChanged(key);
}

bool UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const std::optional<QVariant> before = currentLocked(key);
    m_settings->remove(key);
    std::optional<QStringList> written = syncLocked({{key, before}});
    lock.unlock();
    if (!written)
        return false;
    if (!before)
        written->removeAll(key);
    announce(*written);
    return true;
}

std::optional<QVariant> UserDefaults::currentLocked(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    return m_settings->value(key);
}

bool UserDefaults::contains(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QString UserDefaults::filePath() const
{
    return m_path;
}

bool UserDefaults::isUsable(QString *why) const
{
    QMutexLocker lock(&m_mutex);
    const QFileInfo file(m_path);
    const QFileInfo folder(file.absolutePath());
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (!folder.isDir())
        return fail(QStringLiteral("its folder does not exist"));
    if (!folder.isWritable())
        return fail(QStringLiteral("its folder is not writable"));
    if (!m_refused.isEmpty())
        return fail(m_refused);
    if (file.exists() && (!file.isFile() || !file.isReadable()))
        return fail(QStringLiteral("the file cannot be read"));
    if (m_settings->status() != QSettings::NoError)
        return fail(QStringLiteral("the file is not a readable preferences file"));
    return true;
}

std::optional<QStringList> UserDefaults::syncLocked(Changes changes)
{
    // Those waiting are written too (the file holds every value in memory).
    changes = std::exchange(m_waiting, {}) + changes;
    keepOwnerOnly(m_path);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError) {
        QStringList keys;
        for (const auto &change : std::as_const(changes)) {
            if (!keys.contains(change.first))
                keys.append(change.first);
        }
        return keys;
    }
    // The changes did not reach the disk: undo them in memory, latest first,
    // so readers never see a value that is not kept, and start a fresh
    // QSettings (it keeps its first error for good) so later writes are
    // judged on their own.
    for (auto change = changes.crbegin(); change != changes.crend(); ++change) {
        if (change->second)
            m_settings->setValue(change->first, *change->second);
        else
            m_settings->remove(change->first);
    }
    m_settings = openSettings(m_refused.isEmpty() ? m_path : QString());
    return std::nullopt;
}
