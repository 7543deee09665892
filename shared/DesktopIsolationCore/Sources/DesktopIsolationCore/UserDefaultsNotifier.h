#pragma once

#include <QObject>
#include <QString>

// The change signal of one preferences store (UserDefaults): the key of each
// value set or removed through it, once the change is on disk. Emitted on
// the writing thread; receivers on other threads get it queued. Changes made
// by other processes are not seen.
class UserDefaultsNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void valueChanged(const QString &key);
};
