#pragma once

#include "UserDefaultsNotifier.h"

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>

// The preferences store: one INI file behind a lock, written through to disk
// after every change so an abrupt end loses nothing (values that follow the
// user's every step may be written a moment later: setValueSoon). Usable from
// any thread; readers that follow a value listen to its notifier.
//
// The file is read first through the guarded reader, so a pipe or a device
// at its path never holds the start. A file that cannot be the preferences
// (damaged by a power cut: NUL bytes, a broken section header, stray bytes;
// or no regular file at all) is set aside beside itself as
// "<name>.damaged-<time>", the keys that can be read from it are kept in a
// fresh file, and setAsideFile() names where it went.
class UserDefaults {
public:
    // How long a value set with setValueSoon waits for the disk at most.
    static constexpr std::chrono::milliseconds soonDelay{1000};

    explicit UserDefaults(const QString &filePath);
    // Writes what setValueSoon left waiting (announcing nothing).
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    // False when the change could not be written to disk.
    bool setValue(const QString &key, const QVariant &value);
    // For a value that changes at the user's pace (the pane last selected):
    // every reader has it at once, and it is written with the next change
    // written through, once `soonDelay` has passed (by the event loop of the
    // store's creating thread), at writeWaitingNow() (the app calls it on its
    // ways out) or at the store's end; a burst of changes costs
    // one write, and the caller never waits on the disk. Its change is
    // announced once written (not at the store's end); a write that fails
    // takes it back, as setValue's.
    void setValueSoon(const QString &key, const QVariant &value);
    // Writes now what setValueSoon left waiting (announced as any write is):
    // for the app's ways out, where no later moment comes.
    void writeWaitingNow();
    bool remove(const QString &key);
    bool contains(const QString &key) const;
    QString filePath() const;
    // Announces each change made through this store.
    UserDefaultsNotifier *notifier() const { return m_notifier.get(); }

    // Whether the file can be used at all: its folder exists and, when the file
    // exists, it is readable and well formed.
    bool isUsable(QString *why = nullptr) const;

    // Where a damaged preferences file was set aside when this store opened;
    // empty when none was.
    QString setAsideFile() const { return m_setAside; }

private:
    // Keys changed in memory, each with its value before the change.
    using Changes = QList<std::pair<QString, std::optional<QVariant>>>;

    std::optional<QVariant> currentLocked(const QString &key) const;
    // Writes the file with `changes` and those waiting; a failure takes them back.
    // The keys written, to announce.
    std::optional<QStringList> syncLocked(Changes changes);
    void writeWaiting();
    void announce(const QStringList &keys);

    void open();
    void setAside(const QList<std::pair<QString, QVariant>> &kept);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QString m_path;
    QString m_setAside;
    // Why the file at the path is not used, when it could not be set aside.
    QString m_refused;
    Changes m_waiting;
    bool m_writeScheduled = false;
    std::unique_ptr<UserDefaultsNotifier> m_notifier = std::make_unique<UserDefaultsNotifier>();
};
