#pragma once

#include "UserDefaultsNotifier.h"

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The preferences store: one INI file behind a lock, written through to disk
// after every change so an abrupt end loses nothing. Usable from any thread;
// readers that follow a value listen to its notifier.
//
// The file is read first through the guarded reader, so a pipe or a device
// at its path never holds the start. A file that cannot be the preferences
// (damaged by a power cut: NUL bytes, a broken section header, stray bytes;
// or no regular file at all) is set aside beside itself as
// "<name>.damaged-<time>", the keys that can be read from it are kept in a
// fresh file, and setAsideFile() names where it went.
class UserDefaults {
public:
    explicit UserDefaults(const QString &filePath);
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    // False when the change could not be written to disk.
    bool setValue(const QString &key, const QVariant &value);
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
    std::optional<QVariant> currentLocked(const QString &key) const;
    bool syncLocked(const QString &key, const std::optional<QVariant> &before);

    void open();
    void setAside(const QList<std::pair<QString, QVariant>> &kept);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QString m_path;
    QString m_setAside;
    // Why the file at the path is not used, when it could not be set aside.
    QString m_refused;
    std::unique_ptr<UserDefaultsNotifier> m_notifier = std::make_unique<UserDefaultsNotifier>();
};
