#pragma once

#include <QObject>
#include <QString>

#include <functional>

// A privacy switch kept in the diagnostics settings file, as the views see it.
// Read once, when created; `toggle()` stores the new value first and publishes
// it only when it was stored.
class PrivacySwitchSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    using Writer = std::function<bool(bool enabled, QString *error)>;

    bool isEnabled() const { return m_isEnabled; }
    // Why the last change could not be stored; empty after a stored change.
    QString saveError() const { return m_saveError; }

    // Flips the switch; false when it could not be stored (nothing changes then).
    Q_INVOKABLE bool toggle();

signals:
    void isEnabledChanged();
    void saveErrorChanged();

protected:
    PrivacySwitchSettings(bool initial, Writer writer, QObject *parent);

private:
    void setSaveError(const QString &error);

    Writer m_writer;
    bool m_isEnabled = true;
    QString m_saveError;
};
