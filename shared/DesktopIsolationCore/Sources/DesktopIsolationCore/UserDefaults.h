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

private:
    std::optional<QVariant> currentLocked(const QString &key) const;
    bool syncLocked(const QString &key, const std::optional<QVariant> &before);

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QString m_path;
    std::unique_ptr<UserDefaultsNotifier> m_notifier = std::make_unique<UserDefaultsNotifier>();
};
